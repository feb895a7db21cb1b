// The web C library declares pthread_setname_np but has none: the thread pool names the
// threads it starts (a worker's name in the browser is its script's).
#include <pthread.h>

extern "C" int
pthread_setname_np(pthread_t, const char *)
{
    return 0;
}
