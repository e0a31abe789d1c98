/*
 * Checks the dictionary and array wrappers over Core Foundation containers: typed reads, sharing,
 * merging, property lists, comparison and iteration. Sample() builds a new dictionary on each
 * call, so a test can change its own without touching another's. Copies of a dictionary wrapper
 * share one underlying dictionary, while copies of an array wrapper are independent; several
 * checks turn on that difference. Failures are expected as typed exceptions, and a failed read
 * must leave the old contents in place.
 */
#include <trvutils/AArray.h>
#include <trvutils/ADictionary.h>

#include <trvutils/AQVException.h>

#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFPropertyList.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace tu = trvutils;
using tu::AArray;
using tu::ADictionary;
using tu::AQVString;

namespace {

// CFNumberCreate returns a reference the caller owns, so it goes straight into an owner. The owner
// is a temporary where this is called with .get(), so a container that keeps the number needs its
// own reference by the end of that statement.
TRVCFOwner<CFNumberRef> Int(int value)
{
    return TRVCFOwner<CFNumberRef>(CFNumberCreate(nullptr, kCFNumberSInt32Type, &value));
}

// A dictionary holding one value of every kind the library writes.
ADictionary Sample()
{
    ADictionary d;
    d.SetData("bool", true);
    d.SetData("int", -7);
    // Above 2147483647, the largest signed 32-bit value, so it shows whether the unsigned type
    // survives storage.
    d.SetData("uint", 3000000000u);
    d.SetData("double", 2.5);
    // Too large for 32 bits, so a store or read that narrows it would change the value.
    d.SetData("int64", -9000000000LL);
    d.SetData("short", static_cast<short>(-300));
    // Above 127: read back as a signed char it would be -56, not 200.
    d.SetData("uchar", static_cast<unsigned char>(200));
    d.SetData("string", AQVString("caf\xC3\xA9"));
    AArray array;
    array.Append(CFSTR("one"));
    array.Append(Int(2).get());
    d.SetData("array", array);
    ADictionary nested;
    nested.SetData("inner", AQVString("value"));
    nested.SetData("list", array);
    d.SetData("nested", nested);
    return d;
}

// A call of the getter of values of type T for `key`.
template <class T>
std::function<void()> GetterOf(ADictionary const& d, AQVString const& key)
{
    // The dictionary is captured by reference and must outlive the returned function; the key is
    // copied.
    return [&d, key] {
        T v;
        d.GetData(key, &v);
    };
}

TEST(ADictionary, TypedValuesReadBack)
{
    ADictionary const d = Sample();
    bool b = false;
    EXPECT_TRUE(d.GetData("bool", &b));
    int i = 0;
    EXPECT_TRUE(d.GetData("int", &i));
    EXPECT_EQ(i, -7);
    unsigned int u = 0;
    EXPECT_TRUE(d.GetData("uint", &u));
    EXPECT_EQ(u, 3000000000u);
    // Same bits, other sign: 3000000000 - 4294967296 = -1294967296.
    int asSigned = 0;
    d.GetData("uint", &asSigned);
    EXPECT_LT(asSigned, 0);  // stored as the 32-bit signed number with the same bits
    unsigned char uc = 0;
    EXPECT_TRUE(d.GetData("uchar", &uc));
    EXPECT_EQ(uc, 200);
    long long ll = 0;
    EXPECT_TRUE(d.GetData("int64", &ll));
    EXPECT_EQ(ll, -9000000000LL);
    short s = 0;
    EXPECT_TRUE(d.GetData("short", &s));
    EXPECT_EQ(s, -300);
    // A lossy read returns false but still writes the truncated number, so 2.5 gives false and 2.
    // Callers can't take false to mean that the output is untouched.
    int fromDouble = 0;
    EXPECT_FALSE(d.GetData("double", &fromDouble));
    EXPECT_EQ(fromDouble, 2);
    double dbl = 0;
    EXPECT_TRUE(d.GetData("double", &dbl));
    EXPECT_EQ(dbl, 2.5);

    AQVString text;
    d.GetData("string", &text);
    EXPECT_STREQ(text.GetUTF8String(), "caf\xC3\xA9");
    // The variable still holds the text read above, so an empty result shows that the getter
    // cleared it.
    d.GetData("int", &text);  // not a string: empty
    EXPECT_TRUE(text.IsEmpty());
    // Starts non-null, so that a null afterwards must have been written by the getter.
    CFStringRef cfText = CFSTR("x");
    d.GetData("int", &cfText);
    EXPECT_EQ(cfText, nullptr);

    AArray array;
    d.GetData("array", &array);
    ASSERT_EQ(array.GetCount(), 2u);
    EXPECT_TRUE(CFEqual(array.GetValue(0), CFSTR("one")));

    // Number and bool getters raise on a value of the wrong type, unlike the string getters above,
    // which give an empty or null result.
    EXPECT_THROW(d.GetData("string", &i), tu::AQVBadParameterException);
    EXPECT_THROW(d.GetData("int", &b), tu::AQVBadParameterException);
}

TEST(ADictionary, MissingKeyRaisesNotFoundForEveryGetter)
{
    ADictionary const d = Sample();
    AQVString const missing("missing");
    // One call per output type, so that an overload which returned quietly for a missing key would
    // show up by its index in the failure text.
    std::vector<std::function<void()>> const getters = {
        [&] {
            void const* v;
            d.GetDataAsCFType(missing, &v);
        },
        GetterOf<CFBooleanRef>(d, missing),
        GetterOf<CFNumberRef>(d, missing),
        GetterOf<CFDataRef>(d, missing),
        GetterOf<CFDictionaryRef>(d, missing),
        GetterOf<CFArrayRef>(d, missing),
        GetterOf<CFStringRef>(d, missing),
        GetterOf<CFMutableStringRef>(d, missing),
        GetterOf<AQVString>(d, missing),
        GetterOf<double>(d, missing),
        GetterOf<long long>(d, missing),
        GetterOf<unsigned long long>(d, missing),
        GetterOf<int>(d, missing),
        GetterOf<unsigned int>(d, missing),
        GetterOf<short>(d, missing),
        GetterOf<unsigned short>(d, missing),
        GetterOf<signed char>(d, missing),
        GetterOf<unsigned char>(d, missing),
        GetterOf<bool>(d, missing),
        GetterOf<AArray>(d, missing),
        GetterOf<ADictionary>(d, missing),
    };
    for (std::size_t n = 0; n < getters.size(); ++n)
        EXPECT_THROW(getters[n](), tu::AQVNotFoundException) << "getter " << n;
    // Asking whether a key exists is the way to test for it without an exception.
    EXPECT_FALSE(d.ContainsKey(missing));
    EXPECT_TRUE(d.ContainsKey("int"));
}

TEST(ADictionary, EmptyWrapperRaises)
{
    ADictionary d;
    // Leaves the wrapper with no dictionary at all, which differs from an empty one: even
    // ContainsKey raises afterwards.
    d.Delete();
    void const* v = nullptr;
    EXPECT_THROW(d.SetData("k", 1), tu::AQVNotReadyException);
    EXPECT_THROW(d.ContainsKey("k"), tu::AQVNotReadyException);
    EXPECT_THROW(d.RemoveItem("k"), tu::AQVNotReadyException);
    // The raw getter raises the internal exception here, not the not-ready one the other calls
    // raise.
    EXPECT_THROW(d.GetDataAsCFType("k", &v), tu::AQVInternalException);
    EXPECT_THROW(d.GetXML(), tu::AQVNotReadyException);
}

TEST(ADictionary, CopiesShareAndNestedWrappersWriteThrough)
{
    ADictionary a;
    // Both wrappers now refer to one dictionary, so the key set through b shows in a.
    ADictionary b(a);
    b.SetData("k", 1);
    EXPECT_TRUE(a.ContainsKey("k"));

    ADictionary copied(static_cast<CFDictionaryRef>(a.Get()));  // an immutable source is copied
    copied.SetData("other", 2);
    EXPECT_FALSE(a.ContainsKey("other"));

    ADictionary outer = Sample();
    ADictionary inner;
    // The wrapper fetched here refers to the stored nested dictionary itself, so a change through
    // it is seen by the next fetch without setting it back.
    outer.GetData("nested", &inner);
    inner.SetData("added", true);
    ADictionary again;
    outer.GetData("nested", &again);
    EXPECT_TRUE(again.ContainsKey("added"));

    // Release hands the reference to the caller, who must CFRelease it, and leaves b empty. The
    // count is 1 because only "k" was set on the shared dictionary; "other" went into the separate
    // copy.
    CFMutableDictionaryRef released = b.Release();
    EXPECT_EQ(b.Get(), nullptr);
    EXPECT_EQ(CFDictionaryGetCount(released), 1);
    CFRelease(released);
}

TEST(ADictionary, Merge)
{
    // The key "shared" is 1 in the target and 2 in the source: without overwriting the target
    // keeps 1, with it the target takes 2. Keys found on one side only are kept or added either
    // way.
    struct Case {
        bool overwrite;
        int expectedShared;
    } const cases[] = {{false, 1}, {true, 2}};
    for (Case const& c : cases) {
        ADictionary target;
        target.SetData("shared", 1);
        target.SetData("mine", 1);
        ADictionary source;
        source.SetData("shared", 2);
        source.SetData("theirs", 2);
        target.Merge(source, c.overwrite);
        int shared = 0, mine = 0, theirs = 0;
        target.GetData("shared", &shared);
        target.GetData("mine", &mine);
        target.GetData("theirs", &theirs);
        EXPECT_EQ(shared, c.expectedShared);
        EXPECT_EQ(mine, 1);
        EXPECT_EQ(theirs, 2);
        // Three keys, not four: the shared one is replaced or kept, not added again.
        EXPECT_EQ(target.GetCount(), 3u);
        target.Merge(ADictionary(), c.overwrite);
        EXPECT_EQ(target.GetCount(), 3u);
    }
}

TEST(ADictionary, PropertyListsReadBackEqual)
{
    ADictionary const original = Sample();
    // The numbers given to GetPropertyList are Core Foundation's format constants: 100 for XML,
    // 200 for binary.
    struct Case {
        char const* name;
        std::function<void(ADictionary&)> read;
    } const cases[] = {
        {"XML via FromXML", [&](ADictionary& d) { d.FromXML(original.GetXML().get()); }},
        {"XML via FromPropertyList", [&](ADictionary& d) { d.FromPropertyList(original.GetPropertyList(100).get()); }},
        {"binary", [&](ADictionary& d) { d.FromPropertyList(original.GetPropertyList(200).get()); }},
    };
    for (Case const& c : cases) {
        ADictionary read;
        c.read(read);
        EXPECT_TRUE(read == original) << c.name;
        // Different objects, so the equality above comes from comparing contents and not from
        // sharing.
        EXPECT_NE(read.Get(), original.Get()) << c.name;
        unsigned int u = 0;
        read.GetData("uint", &u);
        EXPECT_EQ(u, 3000000000u) << c.name;
        read.SetData("changed", true);  // what was read is mutable
        EXPECT_TRUE(read != original) << c.name;
    }
}

TEST(ADictionary, BadPropertyListsRaiseAndKeepTheDictionary)
{
    ADictionary d = Sample();
    // Kept only to compare addresses later; it holds no reference of its own.
    CFDictionaryRef before = d.Get();
    // Cut off after a key, so parsing fails. The size passed below leaves out the string's
    // terminating null.
    UInt8 const junk[] = "<plist><dict><key>a</key>";
    TRVCFOwner<CFDataRef> broken(CFDataCreate(nullptr, junk, sizeof junk - 1));
    TRVCFOwner<CFArrayRef> array(CFArrayCreate(nullptr, nullptr, 0, &kCFTypeArrayCallBacks));
    // A well-formed property list whose root is an array: it parses, and must be refused for its
    // type.
    TRVCFOwner<CFDataRef> notADictionary(
        CFPropertyListCreateData(nullptr, array.get(), kCFPropertyListXMLFormat_v1_0, 0, nullptr));
    // Malformed data, a wrong root type and null must all give the same exception. The cast gives
    // the three list elements one type, which the braced list needs.
    for (CFDataRef data : {broken.get(), notADictionary.get(), static_cast<CFDataRef>(nullptr)}) {
        EXPECT_THROW(d.FromPropertyList(data), tu::AQVBadParameterException);
        EXPECT_THROW(d.FromXML(data), tu::AQVBadParameterException);
        // The same address means that the failed read didn't swap in another dictionary.
        EXPECT_EQ(d.Get(), before);
    }
}

TEST(ADictionary, DeepComparison)
{
    UInt8 const bytes[] = {1, 2, 3};
    // Two objects with the same three bytes. CFEqual would call them equal, but the wrapper's
    // comparison takes data values as equal only when they are the same object.
    TRVCFOwner<CFDataRef> data1(CFDataCreate(nullptr, bytes, 3));
    TRVCFOwner<CFDataRef> data2(CFDataCreate(nullptr, bytes, 3));

    ADictionary a = Sample(), b = Sample();
    EXPECT_TRUE(a == b);
    a.SetData("data", data1.get());
    b.SetData("data", data1.get());
    EXPECT_TRUE(a == b);  // the same data object
    b.SetData("data", data2.get());
    EXPECT_TRUE(a != b);  // equal data objects that are not the same object

    ADictionary c = Sample(), e = Sample();
    ADictionary inner;
    // Editing through this wrapper changes the dictionary nested in e, so the comparison has to
    // descend a level to see "value" against "other".
    e.GetData("nested", &inner);
    inner.SetData("inner", AQVString("other"));
    EXPECT_FALSE(c == e);
    // Now a whole key is absent from one side, which must also count as a difference.
    e.RemoveItem("nested");
    EXPECT_FALSE(c == e);

    EXPECT_FALSE(a.CompareTwoElements(nullptr, CFSTR("x")));
    // A string and a number differ even when they read alike.
    EXPECT_FALSE(a.CompareTwoElements(CFSTR("1"), Int(1).get()));
    // Two separate number objects with equal values are equal, unlike the data objects above.
    EXPECT_TRUE(a.CompareTwoElements(Int(1).get(), Int(1).get()));
}

// Records what each Apply call receives, and which dictionary the base class reports during the
// walk. The stored value pointers hold no reference, so they are good only while the walked
// dictionary keeps its values.
class Collector : public ADictionary::IDictionaryApplier {
public:
    void Apply(AQVString const& key, void const* value) override
    {
        seen[key.GetUTF8String()] = value;
        dictionaries.push_back(GetDictionary());
    }
    std::map<std::string, void const*> seen;
    std::vector<ADictionary const*> dictionaries;
};

TEST(ADictionary, ApplyFunctionSkipsKeysThatAreNotStrings)
{
    ADictionary d;
    d.SetData("a", 1);
    d.SetData("b", AQVString("x"));
    // Goes straight to the underlying dictionary to plant a number as a key. It then holds three
    // entries, of which the walk must report the two with string keys.
    CFDictionarySetValue(d.GetMutable(), Int(5).get(), CFSTR("number key"));
    Collector collector;
    // Outside a walk there is no current dictionary.
    EXPECT_EQ(collector.GetDictionary(), nullptr);
    collector.ApplyFunction(&d);
    EXPECT_EQ(collector.seen.size(), 2u);
    EXPECT_TRUE(collector.seen.count("a") && collector.seen.count("b"));
    for (ADictionary const* seenIn : collector.dictionaries)
        EXPECT_EQ(seenIn, &d);
    collector.ApplyFunction(nullptr);  // does nothing
    EXPECT_EQ(collector.seen.size(), 2u);
}

TEST(AArray, ElementsAndCaches)
{
    // The 4 is no upper limit: the array holds 12 elements by the end.
    AArray a(4);
    a.Append(CFSTR("x"));
    // Taken before the later appends on purpose: Get must reflect each change made after an
    // earlier call, so a cached array can't be handed out stale.
    CFArrayRef first = a.Get();
    EXPECT_EQ(CFArrayGetCount(first), 1);
    void const* more[] = {CFSTR("y"), CFSTR("z")};
    a.Append(more, 2);
    // A null list adds nothing, whatever count comes with it, whereas a single null element
    // raises, as checked below. The casts pick between the two overloads.
    a.Append(static_cast<void const* const*>(nullptr), 5);
    EXPECT_EQ(CFArrayGetCount(a.Get()), 3);
    EXPECT_EQ(CFArrayGetCount(a.GetMutable()), 3);
    a.SetValue(CFSTR("Y"), 1);
    EXPECT_TRUE(CFEqual(CFArrayGetValueAtIndex(a.Get(), 1), CFSTR("Y")));
    // With three elements the valid indexes are 0 to 2; SetValue at the count raises too and
    // doesn't append.
    EXPECT_THROW(a.GetValue(3), tu::AQVBadParameterException);
    EXPECT_THROW(a.SetValue(CFSTR("w"), 3), tu::AQVBadParameterException);
    EXPECT_THROW(a.Append(static_cast<void const*>(nullptr)), tu::AQVBadParameterException);

    // An independent copy: a grows to 3 + 3 = 6 while the copy stays at 3.
    AArray copy(a);
    a.Append(copy);
    EXPECT_EQ(a.GetCount(), 6u);
    EXPECT_EQ(copy.GetCount(), 3u);
    // Source and target are the same array, so the append must take the 6 elements present at the
    // start and not chase its own growth.
    a.Append(a);
    EXPECT_EQ(a.GetCount(), 12u);

    AArray fromCF(copy.Get());
    EXPECT_EQ(fromCF.GetCount(), 3u);
    // The source is the array that the assignment may replace, so its elements must be taken over
    // before the old one is let go.
    fromCF = fromCF.Get();  // assigning its own cache
    EXPECT_EQ(fromCF.GetCount(), 3u);
    EXPECT_THROW(fromCF = static_cast<CFArrayRef>(nullptr), tu::AQVBadParameterException);

    CFMutableArrayRef released = copy.Release();
    EXPECT_EQ(CFArrayGetCount(released), 3);
    CFRelease(released);
    // After Release the array wrapper remains usable as an empty array and Get returns a real
    // array, where a released dictionary wrapper returns null.
    EXPECT_EQ(copy.GetCount(), 0u);
    EXPECT_EQ(CFArrayGetCount(copy.Get()), 0);
}

}  // namespace
