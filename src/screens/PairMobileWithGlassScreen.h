// The screens of pairing: "PairMobileWithGlass" (Utils::ParentPairingScene), driven by
// IntegratedBluetoothServer, and the short loading screen that leads to it, driven by
// LoaderScene. RegisterScreens() registers both builders.
#pragma once

namespace velquin {

/// The loading screen that opens the pairing screen LoaderScene::LOAD_DURATION seconds after it starts.
inline constexpr const char* kPairingLoaderScreen = "PairingLoader";

/// Builds the pairing screen's tree and attaches its components.
void BuildPairMobileWithGlass();
/// Builds the loading screen that leads to it.
void BuildPairingLoader();

} // namespace velquin
