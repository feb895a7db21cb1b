// The web C library without threads declares pthread_setname_np but has none: the thread
// pool names the threads it starts, and here it never starts one.
#include <pthread.h>

extern "C" int
pthread_setname_np(pthread_t, const char *)
{
    return 0;
}
