// The translation unit the tests' precompiled header is built for; it holds no code.
