// The driver defaults' front over a store: typed float reads and writes,
// and what a missing store answers.
#include <printerdb/ADriverDefaults.h>

#include <trvutils/AQVString.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

using trvutils::AQVString;

namespace {

// A reference-counted store in memory that starts with one reference, held by whoever created it.
class AMapStore : public IDriverDefaultsImpl {
public:
    explicit AMapStore(int* commits) : commits_(commits) {}
    bool Open(int) override { return true; }
    // Leaves the output untouched when the key is absent, so resetting it is up to the caller.
    bool GetValue(AQVString const& key, AQVString& value) override
    {
        auto const found = values_.find(key.GetCString());
        if (found == values_.end())
            return false;
        value = AQVString(found->second.c_str());
        return true;
    }
    bool SetValue(AQVString const& key, AQVString const& value) override
    {
        values_[key.GetCString()] = value.GetCString();
        return true;
    }
    bool Commit() override
    {
        ++*commits_;
        return true;
    }
    long Retain() override { return ++count_; }
    long Release() override
    {
        // The last release commits before it deletes. No member may be touched after that, hence
        // the literal 0.
        if (--count_ == 0) {
            Commit();
            delete this;
            return 0;
        }
        return count_;
    }

    std::map<std::string, std::string> values_;

private:
    // Belongs to the test, so the count can still be read after the store has deleted itself.
    int* commits_;
    long count_ = 1;
};

TEST(ADriverDefaults, FloatsOverAStoreAndNothingWithout)
{
    ADriverDefaults& defaults = ADriverDefaults::Instance();
    EXPECT_EQ(&defaults, &ADriverDefaults::Instance());
    ASSERT_FALSE(defaults.Adopt(nullptr));
    // Starts at 7 to show that a failed read sets the output to 0.
    double value = 7;
    EXPECT_FALSE(defaults.GetFloat(AQVString("QVLastCanceledJobTimeStamp"), value));
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(defaults.SetFloat(AQVString("QVLastCanceledJobTimeStamp"), 1.5));
    EXPECT_FALSE(defaults.Commit());

    int commits = 0;
    auto* store = new AMapStore(&commits);
    // The defaults take over the store's first reference, so the test never releases it.
    ASSERT_TRUE(defaults.Adopt(store));
    EXPECT_TRUE(defaults.SetFloat(AQVString("stamp"), 629766000.25));
    EXPECT_EQ(store->values_["stamp"], "629766000.250000");
    EXPECT_TRUE(defaults.SetFloat(AQVString("huge"), 1e300));  // never cut
    // 1e300 has 301 digits before the point; the point and six decimals add 7.
    EXPECT_EQ(store->values_["huge"].size(), 301u + 7u);
    EXPECT_TRUE(defaults.GetFloat(AQVString("stamp"), value));
    EXPECT_DOUBLE_EQ(value, 629766000.25);

    // A leading number is enough: "12.5abc" reads as 12.5, while "abc" fails and gives 0.
    store->values_["partial"] = "12.5abc";
    store->values_["text"] = "abc";
    EXPECT_TRUE(defaults.GetFloat(AQVString("partial"), value));
    EXPECT_DOUBLE_EQ(value, 12.5);
    EXPECT_FALSE(defaults.GetFloat(AQVString("text"), value));
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(defaults.GetFloat(AQVString("absent"), value));

    EXPECT_TRUE(defaults.Commit());
    EXPECT_EQ(commits, 1);
    // The store is deleted by this call, so it must not be used below.
    defaults.Adopt(nullptr);  // the replaced store is released, and so committed
    EXPECT_EQ(commits, 2);
}

}  // namespace
