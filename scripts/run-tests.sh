#!/usr/bin/env bash
# Builds and runs every test: GoogleTest, the C header test and the JUnit tests under the
# sanitizers, the GoogleTest programs again under ThreadSanitizer, then each libFuzzer target
# briefly on its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --workflow --preset test
cmake --workflow --preset tsan
cmake --workflow --preset fuzz
