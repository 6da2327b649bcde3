#include "screens/RegisterScreens.h"

#include "foundation/Utils.h"
#include "platform/Engine.h"
#include "screens/KelvoGameScreen.h"
#include "screens/PairMobileWithGlassScreen.h"
#include "screens/V2CorvaneIntroScreen.h"

namespace velquin {

void RegisterScreens()
{
    using platform::Engine;
    Engine::RegisterScreen(Utils::V2CorvaneIntroScene, BuildV2CorvaneIntro);
    Engine::RegisterScreen(Utils::ParentPairingScene, BuildPairMobileWithGlass);
    Engine::RegisterScreen(kPairingLoaderScreen, BuildPairingLoader);
    Engine::RegisterScreen(Utils::KvGameScene, BuildKelvoGame);
}

} // namespace velquin
