#include "link/ParentAppMessageHandler.h"

#include "foundation/Shared.h"
#include "platform/StaticReset.h"

namespace velquin {

std::string ParentAppMessageHandler::ParentAppResult { Shared::Result };
std::string ParentAppMessageHandler::HeartRate;

namespace {
platform::StaticReset s_mailboxReset([] {
    ParentAppMessageHandler::ParentAppResult = Shared::Result;
    ParentAppMessageHandler::HeartRate.clear();
});
} // namespace

const char* ParentAppMessageHandler::MessageText(Message message)
{
    switch (message) {
    case Message::MAKE_A_FACE:
        return Shared::MakeFaceScreen;
    case Message::FACE_DETECTED:
        return Shared::FaceDetected;
    case Message::TARGET_EMOTION_CONFIRMED:
        return Shared::EmotionConfirmed;
    case Message::FACE_LOST:
        return Shared::FaceLost;
    case Message::CHILD_CORRECT:
        return Shared::CorrectAnswer;
    case Message::CHILD_INCORRECT:
        return Shared::IncorrectAnswer;
    case Message::BT_CONNECTION_LOST:
        return Shared::BluetoothLost;
    case Message::BT_RECONNECTED:
        return Shared::BluetoothReconnected;
    case Message::OTHER:
        break;
    }
    return Shared::Other;
}

} // namespace velquin
