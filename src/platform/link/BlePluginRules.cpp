/*
 * Judges a plugin operation's arguments and state, and prepares the bytes a characteristic will
 * hold. UnavailableRole returns its reason as text for the caller to report, while Ready,
 * TakesUuid and UpdatedValue log a warning themselves when they refuse. Both value functions cut
 * their input through FirstBytes, so a length is read the same way at creation and at update.
 */
#include "platform/link/BlePluginRules.h"

#include <algorithm>

#include "platform/app/Log.h"
#include "platform/link/BleFraming.h"

namespace velquin::platform {

namespace {

void Warning(const std::string& text) { GetLog().Write("\nDEVELOPER WARNING: BLE: " + text); }

/// The first `length` bytes of `data`, at most all of them.
std::string FirstBytes(const BlePlugin::Bytes& data, int length)
{
    // The clamp to 0 comes before the cast: -1 cast directly would become a huge size and select
    // all the data. With 5 bytes, length 3 gives 3, length 9 gives 5 and length -1 gives 0.
    const std::size_t count = std::min(data.size(), static_cast<std::size_t>(std::max(length, 0)));
    return std::string(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(count));
}

} // namespace

std::optional<std::string> BlePluginRules::UnavailableRole(bool bAsCentral, bool bAsPeripheral)
{
    // Tested first, so asking for both roles is refused too.
    if (bAsCentral)
        return "the central role is not available on this build";
    if (!bAsPeripheral)
        return "no role asked for: only the peripheral role is available";
    return std::nullopt;
}

bool BlePluginRules::Ready(bool initialized, const char* operation)
{
    if (initialized)
        return true;
    Warning(std::string(operation) + " before the plugin was initialized: ignored");
    return false;
}

bool BlePluginRules::TakesUuid(const std::string& uuid, const char* what, const char* refused)
{
    if (BleFraming::IsUuid16(uuid))
        return true;
    Warning(std::string(what) + " UUID '" + uuid + "' is not four hex digits: " + refused);
    return false;
}

std::string BlePluginRules::InitialValue(const BlePlugin::Bytes& initialValue, int length)
{
    return FirstBytes(initialValue, length);
}

std::optional<std::string> BlePluginRules::UpdatedValue(const std::string& uuid, bool published,
                                                        const BlePlugin::Bytes& data, int length)
{
    if (!published) {
        Warning("value update of characteristic '" + uuid + "', which is not published: ignored");
        return std::nullopt;
    }
    std::string value = FirstBytes(data, length);
    // Measured after the cut: 600 bytes of data pass with length 512 and are refused with length
    // 513.
    if (value.size() > BleFraming::kMaxValue) {
        Warning("value of " + std::to_string(value.size()) + " bytes for " + uuid +
                " refused: the largest value is " + std::to_string(BleFraming::kMaxValue) + " bytes");
        return std::nullopt;
    }
    return value;
}

void BlePluginRules::DeliverWrite(const BlePlugin::WriteCallback& onWrite, const std::string& uuid,
                                  const BlePlugin::Bytes& bytes)
{
    // Calling an empty std::function would throw std::bad_function_call.
    if (!onWrite)
        return;
    // Copy: the callback may create characteristics and so replace itself.
    const BlePlugin::WriteCallback call = onWrite;
    call(uuid, bytes);
}

} // namespace velquin::platform
