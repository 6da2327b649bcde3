#include "foundation/Shared.h"

#include "platform/Log.h"

namespace velquin {

void Shared::OptionalTrace(bool bLocalFlag, std::string_view strMessage)
{
    if (!bLocalFlag)
        return;
    std::string text;
    text.reserve(strMessage.size() + 1);
    text += '\n';
    text += strMessage;
    platform::GetLog().Write(text);
}

void Shared::AlwaysTrace(std::string_view strMessage)
{
    std::string text;
    text.reserve(strMessage.size() + 7);
    text += "\n***** ";
    text += strMessage;
    platform::GetLog().Write(text);
}

void Shared::Warn(std::string_view strMessage)
{
    std::string text;
    text.reserve(strMessage.size() + 20);
    text += "\nDEVELOPER WARNING: ";
    text += strMessage;
    platform::GetLog().Write(text);
}

} // namespace velquin
