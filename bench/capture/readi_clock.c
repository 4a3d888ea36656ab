/* Preloaded into the shell by the capture benchmark: notes the wall-clock time
 * and frame count of every capture block the audio layer reads, so the page's
 * arrival times can be set against the moment the layer delivered the block.
 * Only the outermost read is noted (plugins read their slaves through the
 * same call). The log path is READI_CLOCK_LOG. */
#define _GNU_SOURCE
#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef snd_pcm_sframes_t (*readi_fn)(snd_pcm_t *, void *, snd_pcm_uframes_t);

static __thread int depth;
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static FILE *log_file;

snd_pcm_sframes_t snd_pcm_readi(snd_pcm_t *pcm, void *buffer, snd_pcm_uframes_t size) {
  static readi_fn real;
  if (!real) real = (readi_fn)dlsym(RTLD_NEXT, "snd_pcm_readi");
  depth++;
  snd_pcm_sframes_t n = real(pcm, buffer, size);
  depth--;
  if (depth == 0 && n > 0) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    pthread_mutex_lock(&lock);
    if (!log_file) {
      const char *path = getenv("READI_CLOCK_LOG");
      if (path) log_file = fopen(path, "a");
    }
    if (log_file) {
      fprintf(log_file, "%lld.%09ld %ld\n", (long long)now.tv_sec, now.tv_nsec, (long)n);
      fflush(log_file);
    }
    pthread_mutex_unlock(&lock);
  }
  return n;
}
