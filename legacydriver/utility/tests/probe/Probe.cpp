// A loadable module with one function, placed into a bundle by the bundle
// look-up test.
extern "C" __attribute__((visibility("default"))) int LegacyBundleProbe()
{
    return 1;
}
