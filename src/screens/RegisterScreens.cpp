/*
 * Hands the engine pairs of a screen's name and the function that builds it. The builders are
 * passed as functions and not called here, so registering creates no screen.
 */
#include "screens/RegisterScreens.h"

#include "foundation/Utils.h"
#include "platform/engine/Engine.h"
#include "screens/AccountScreens.h"
#include "screens/BluetoothGUIScreen.h"
#include "screens/CardellExampleScreen.h"
#include "screens/KelvoGameScreen.h"
#include "screens/PairMobileWithGlassScreen.h"
#include "screens/PlayScreen.h"
#include "screens/ProgressScreen.h"
#include "screens/V2CorvaneIntroScreen.h"
#include "screens/V2LoginScreen.h"

namespace velquin {

// Each name must stand beside its own builder. The builders are all passed in the same way, so a
// swapped pair would compile and open the wrong screen.
void RegisterScreens()
{
    using platform::Engine;
    Engine::RegisterScreen(Utils::V2LoginScene, BuildV2Login);
    Engine::RegisterScreen(Utils::ForgotPasswordScene, BuildForgotPassword);
    Engine::RegisterScreen(Utils::ErrorDialogScene, BuildErrorDialog);
    Engine::RegisterScreen(Utils::MultiUserScene, BuildMultiUser);
    Engine::RegisterScreen(Utils::FeedbackScene, BuildFeedback);
    Engine::RegisterScreen(Utils::V2CorvaneIntroScene, BuildV2CorvaneIntro);
    Engine::RegisterScreen(Utils::ParentPairingScene, BuildPairMobileWithGlass);
    Engine::RegisterScreen(kPairingLoaderScreen, BuildPairingLoader);
    Engine::RegisterScreen(Utils::KvGameScene, BuildKelvoGame);
    Engine::RegisterScreen(Utils::PlayScene, BuildPlay);
    // This name comes from the screen's own header, where BuildProgress and OpenProgress are
    // declared too, not from Utils.
    Engine::RegisterScreen(kProgressScreen, BuildProgress);
    // Development screens, reached only with --start-screen.
    Engine::RegisterScreen(kBluetoothGUIScreen, BuildBluetoothGUI);
    Engine::RegisterScreen(kCardellExampleScreen, BuildCardellExample);
}

} // namespace velquin
