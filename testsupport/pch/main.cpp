// The program that carries the test programs' shared precompiled header
// (TRV_TEST_PCH in cmake/TRVHelpers.cmake); it does nothing itself.
int main() { return 0; }
