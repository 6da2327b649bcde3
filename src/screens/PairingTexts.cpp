#include "screens/PairingTexts.h"

#include "localization/LocalizationManager.h"

namespace velquin {

std::string PairingTexts::Get(const std::string& key, const std::string& strDefault)
{
    // Without a localized text store the default is used directly.
    return LocalizationManager::Localized(key, strDefault);
}

} // namespace velquin
