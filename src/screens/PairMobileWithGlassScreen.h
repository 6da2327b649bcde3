// The screens of pairing: "PairMobileWithGlass" (Utils::ParentPairingScene), driven by
// IntegratedBluetoothServer, and the short loading screen that leads to it, driven by
// LoaderScene. Both register their builders at start-up; nothing to call.
#pragma once

namespace velquin {

/// The loading screen that opens the pairing screen LoaderScene::LOAD_DURATION seconds after it starts.
inline constexpr const char* kPairingLoaderScreen = "PairingLoader";

} // namespace velquin
