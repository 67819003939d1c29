// The tsan build's stand-ins for the clock-taking lock calls that GCC 12's ThreadSanitizer does
// not intercept: std::timed_mutex and std::shared_timed_mutex wait on the steady clock through
// them, and a lock the sanitizer never saw taken makes every value it guards look raced. Each
// waits through the deadline's realtime twin, which the sanitizer does see.
#define _GNU_SOURCE
#include <pthread.h>
#include <time.h>

static struct timespec realtime_deadline(clockid_t clock, const struct timespec* deadline) {
  struct timespec now;
  struct timespec real;
  clock_gettime(clock, &now);
  clock_gettime(CLOCK_REALTIME, &real);
  long long left = (deadline->tv_sec - now.tv_sec) * 1000000000LL + (deadline->tv_nsec - now.tv_nsec);
  if (left < 0) left = 0;
  long long at = real.tv_nsec + left % 1000000000LL;
  real.tv_sec += left / 1000000000LL + at / 1000000000LL;
  real.tv_nsec = at % 1000000000LL;
  return real;
}

int pthread_mutex_clocklock(pthread_mutex_t* mutex, clockid_t clock, const struct timespec* deadline) {
  const struct timespec real = realtime_deadline(clock, deadline);
  return pthread_mutex_timedlock(mutex, &real);
}

int pthread_rwlock_clockrdlock(pthread_rwlock_t* lock, clockid_t clock, const struct timespec* deadline) {
  const struct timespec real = realtime_deadline(clock, deadline);
  return pthread_rwlock_timedrdlock(lock, &real);
}

int pthread_rwlock_clockwrlock(pthread_rwlock_t* lock, clockid_t clock, const struct timespec* deadline) {
  const struct timespec real = realtime_deadline(clock, deadline);
  return pthread_rwlock_timedwrlock(lock, &real);
}
