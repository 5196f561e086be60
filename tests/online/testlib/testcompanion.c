/* Companion libraries for the tests. The full one answers from environment variables set by the
 * test; the bare one has none of the exports the player looks for; YX_TEST_WITHOUT leaves one
 * export out (1 GetGameList, 2 GetVersion, 3 DealDfWebAddrInfo). */
#include <stdio.h>
#include <stdlib.h>

#define YX_EXPORT __attribute__((visibility("default")))

#ifndef YX_TEST_WITHOUT
#define YX_TEST_WITHOUT 0
#endif

#ifndef YX_TEST_BARE
#if YX_TEST_WITHOUT != 1
YX_EXPORT const char* GetGameList(void) { return getenv("YX_TEST_CATALOGUE"); }
#endif

#if YX_TEST_WITHOUT != 2
YX_EXPORT const char* GetVersion(void) { return getenv("YX_TEST_VERSION"); }
#endif

#if YX_TEST_WITHOUT != 3
YX_EXPORT void DealDfWebAddrInfo(void) {
    const char* calls = getenv("YX_TEST_HOOK_CALLS");
    char text[16];
    snprintf(text, sizeof text, "%d", (calls ? atoi(calls) : 0) + 1);
    setenv("YX_TEST_HOOK_CALLS", text, 1);
}
#endif
#else
YX_EXPORT int SomethingElse(void) { return 0; }
#endif
