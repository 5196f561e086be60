/* Companion libraries for the tests. The full one answers from environment variables set by the
 * test; the bare one has none of the exports the player looks for. */
#include <stdio.h>
#include <stdlib.h>

#define YX_EXPORT __attribute__((visibility("default")))

#ifndef YX_TEST_BARE
YX_EXPORT const char* GetGameList(void) { return getenv("YX_TEST_CATALOGUE"); }

YX_EXPORT const char* GetVersion(void) { return getenv("YX_TEST_VERSION"); }

YX_EXPORT void DealDfWebAddrInfo(void) {
    const char* calls = getenv("YX_TEST_HOOK_CALLS");
    char text[16];
    snprintf(text, sizeof text, "%d", (calls ? atoi(calls) : 0) + 1);
    setenv("YX_TEST_HOOK_CALLS", text, 1);
}
#else
YX_EXPORT int SomethingElse(void) { return 0; }
#endif
