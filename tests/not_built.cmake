# The test that stands for tests which could not be built: it fails with MESSAGE.
message(FATAL_ERROR "${MESSAGE}")
