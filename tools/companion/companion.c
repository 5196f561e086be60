/* Sample companion library VOze.dll: the games catalogue, the library version and a start-up
 * hook, as the player looks them up by name. Two editions are built: the one shipped beside
 * the player and a newer one for the sample update server. Texts are UTF-8. */

#define YX_EXPORT __attribute__((visibility("default")))

#if YX_COMPANION_EDITION == 2
static const char kVersion[] = "1.1";
static const char kCatalogue[] =
    "动画,弹跳小球,bounce;"
    "动画,风车,spinner;"
    "游戏,转转方块,clicker;";
#else
static const char kVersion[] = "1.0";
static const char kCatalogue[] =
    "动画,弹跳小球,bounce;"
    "动画,风车,spinner;";
#endif

YX_EXPORT const char* GetGameList(void) { return kCatalogue; }

YX_EXPORT const char* GetVersion(void) { return kVersion; }

/* Start-up hook: the sample has nothing to prepare. */
YX_EXPORT void DealDfWebAddrInfo(void) {}
