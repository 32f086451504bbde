/* Prints libvorbisfile's PCM total, rate and channels of one Ogg Vorbis file, tab-separated.
   Used only by make_fixtures.sh to record what the test compares against. */
#include <stdio.h>
#include <vorbis/vorbisfile.h>

int main(int argc, char** argv) {
  OggVorbis_File file;
  if (argc != 2 || ov_fopen(argv[1], &file) != 0) return 1;
  vorbis_info* info = ov_info(&file, -1);
  printf("%lld\t%ld\t%d\n", (long long)ov_pcm_total(&file, -1), info->rate, info->channels);
  ov_clear(&file);
  return 0;
}
