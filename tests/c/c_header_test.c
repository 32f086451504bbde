/* Compiles as C11 against the public header and checks its status words. */
#include "brisklume/brisklume.h"

int main(void) {
  int failures = 0;
  if (BRISKLUME_STATUS_BAD_ARGUMENT != -1) ++failures;
  if (BRISKLUME_STATUS_CORE_FAILURE != -2) ++failures;
  return failures == 0 ? 0 : 1;
}
