// Tickets and templates: nested tickets, typed items, templates with
// defaults and constraints, and the template's XML form.
#include <PrintCore/PMTemplate.h>
#include <PrintCore/PMTicket.h>

#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFNumber.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Returns a CFNumber that the caller owns and must release. It is made from 64 bits so that a test
// can hold values outside the 32-bit ranges.
CFNumberRef Int(int64_t value) { return CFNumberCreate(nullptr, kCFNumberSInt64Type, &value); }

TEST(PMTicket, SubTicketsAreMadeOnDemandAndFoundAgain) {
  PMTicketRef job = nullptr;
  ASSERT_EQ(PMTicketCreate(nullptr, kPMJobTicketType, &job), kPMNoError);
  PMTicketRef found = nullptr;
  // A new ticket has no sub-tickets, so even index 0 finds nothing until PMTicketSetTicket has put
  // one there.
  EXPECT_EQ(PMTicketGetTicket(job, kPMPrintSettingsTicketType, 0, &found), kPMNoSuchEntry);

  PMTicketRef settings = nullptr;
  ASSERT_EQ(PMTicketCreate(nullptr, kPMPrintSettingsTicketType, &settings), kPMNoError);
  EXPECT_EQ(PMTicketSetTicket(job, settings, 1), kPMInvalidParameter);  // no index 0 yet
  ASSERT_EQ(PMTicketSetTicket(job, settings, 0), kPMNoError);
  // One reference is the test's own from PMTicketCreate, the other was taken by `job` when it
  // stored the sub-ticket. The test therefore still has to release its own.
  EXPECT_EQ(PMTicketGetRetainCount(settings), 2);
  EXPECT_EQ(PMTicketGetTicket(job, kPMPrintSettingsTicketType, 0, &found), kPMNoError);
  EXPECT_EQ(found, settings);
  // `found` still points at `settings` from the lookup before, so the null check that follows
  // proves that a failed lookup clears its output and leaves no stale pointer. The lookup also
  // shows that index 0 is counted for each ticket type apart.
  EXPECT_EQ(PMTicketGetTicket(job, kPMPageFormatTicketType, 0, &found), kPMNoSuchEntry);
  EXPECT_EQ(found, nullptr);
  // A ticket never holds itself, also not through a sub-ticket.
  EXPECT_EQ(PMTicketSetTicket(settings, job, 0), kPMInvalidParameter);
  EXPECT_EQ(PMTicketSetTicket(job, job, 0), kPMInvalidParameter);

  // Replacing index 0 gives the former sub-ticket's reference back.
  PMTicketRef other = nullptr;
  ASSERT_EQ(PMTicketCreate(nullptr, kPMPrintSettingsTicketType, &other), kPMNoError);
  ASSERT_EQ(PMTicketSetTicket(job, other, 0), kPMNoError);
  // The count falls from 2 to 1 because `job` let go of it; what remains is the test's reference,
  // given up on the next line.
  EXPECT_EQ(PMTicketGetRetainCount(settings), 1);
  EXPECT_EQ(PMTicketRelease(settings), kPMNoError);
  // `job` still holds its own reference to `other`, which is why the lookup below may find it
  // after this release.
  EXPECT_EQ(PMTicketRelease(other), kPMNoError);
  EXPECT_EQ(PMTicketGetTicket(job, kPMPrintSettingsTicketType, 0, &found), kPMNoError);
  EXPECT_EQ(found, other);
  EXPECT_EQ(PMTicketRelease(job), kPMNoError);  // frees the sub-ticket too (leak check)
}

TEST(PMTicket, ItemsOfEachTypeAndTheirErrors) {
  PMTicketRef ticket = nullptr;
  ASSERT_EQ(PMTicketCreate(nullptr, kPMPrintSettingsTicketType, &ticket), kPMNoError);
  CFNumberRef const number = Int(42);
  CFNumberRef const negative = Int(-7);
  // 2 to the 40th is 1099511627776, which fits 64 bits but neither the signed nor the unsigned
  // 32-bit range, so both getters must refuse it rather than cut it off.
  CFNumberRef const huge = Int(int64_t{1} << 40);
  double const half = 0.5;
  CFNumberRef const real = CFNumberCreate(nullptr, kCFNumberDoubleType, &half);
  UInt8 const bytes[] = {1, 2, 3};
  CFDataRef const data = CFDataCreate(nullptr, bytes, 3);
  // Each row is stored under its own key and then read three ways: as a plain item, as signed and
  // as unsigned 32 bits. The two statuses differ for -7, which only the signed getter accepts. For
  // a refused item `sint32Value` is 0, the value the output starts with.
  struct Row {
    CFStringRef key;
    CFTypeRef item;
    OSStatus sint32;
    int32_t sint32Value;
    OSStatus uint32;
  } const rows[] = {
      {CFSTR("number"), number, kPMNoError, 42, kPMNoError},
      {CFSTR("negative"), negative, kPMNoError, -7, kPMInvalidItem},
      {CFSTR("huge"), huge, kPMInvalidItem, 0, kPMInvalidItem},
      {CFSTR("real"), real, kPMInvalidItem, 0, kPMInvalidItem},
      {CFSTR("text"), CFSTR("42"), kPMInvalidItem, 0, kPMInvalidItem},
      {CFSTR("flag"), kCFBooleanTrue, kPMInvalidItem, 0, kPMInvalidItem},
      {CFSTR("data"), data, kPMInvalidItem, 0, kPMInvalidItem},
  };
  for (Row const& row : rows) {
    // The last argument leaves the item unlocked; the release of "text" further down depends on
    // that.
    ASSERT_EQ(PMTicketSetItem(ticket, CFSTR("client"), row.key, row.item, false), kPMNoError);
    CFTypeRef item = nullptr;
    EXPECT_EQ(PMTicketGetItem(ticket, kPMTopLevel, kPMTopLevel, row.key, &item), kPMNoError);
    EXPECT_TRUE(CFEqual(item, row.item));
    int32_t s = 0;
    uint32_t u = 0;
    EXPECT_EQ(PMTicketGetSInt32(ticket, kPMTopLevel, kPMTopLevel, row.key, &s), row.sint32);
    EXPECT_EQ(s, row.sint32Value);
    EXPECT_EQ(PMTicketGetUInt32(ticket, kPMTopLevel, kPMTopLevel, row.key, &u), row.uint32);
  }
  // Only the objects made by Create calls are released. The rows "text" and "flag" hold constants
  // that the test doesn't own.
  CFRelease(number);
  CFRelease(negative);
  CFRelease(huge);
  CFRelease(real);
  CFRelease(data);

  CFTypeRef item = nullptr;
  // "number" was stored above, so it is the index 1 in place of kPMTopLevel that makes this lookup
  // fail, not the key.
  EXPECT_EQ(PMTicketGetItem(ticket, 1, kPMTopLevel, CFSTR("number"), &item), kPMNoSuchEntry);
  EXPECT_EQ(PMTicketGetItem(ticket, kPMTopLevel, kPMTopLevel, CFSTR("absent"), &item), kPMNoSuchEntry);

  // Client identifier and lock: a locked item is neither replaced nor released.
  ASSERT_EQ(PMTicketSetItem(ticket, CFSTR("dialog"), CFSTR("locked"), CFSTR("a"), true), kPMNoError);
  CFStringRef client = nullptr;
  Boolean locked = false;
  EXPECT_EQ(PMTicketGetItemInfo(ticket, CFSTR("locked"), &client, &locked), kPMNoError);
  EXPECT_TRUE(CFEqual(client, CFSTR("dialog")));
  EXPECT_TRUE(locked);
  // Passing false here doesn't lift the lock: the lock already on the item decides, even for the
  // client that set it. The value read back below must still be "a".
  EXPECT_EQ(PMTicketSetItem(ticket, CFSTR("dialog"), CFSTR("locked"), CFSTR("b"), false), kPMItemIsLocked);
  EXPECT_EQ(PMTicketReleaseItem(ticket, CFSTR("locked")), kPMItemIsLocked);
  EXPECT_EQ(PMTicketGetItem(ticket, kPMTopLevel, kPMTopLevel, CFSTR("locked"), &item), kPMNoError);
  EXPECT_TRUE(CFEqual(item, CFSTR("a")));

  // A released item is gone.
  EXPECT_EQ(PMTicketReleaseItem(ticket, CFSTR("text")), kPMNoError);
  // `item` still holds "a" from the lookup of the locked item, so the null check after this shows
  // that a failed get clears its output.
  EXPECT_EQ(PMTicketGetItem(ticket, kPMTopLevel, kPMTopLevel, CFSTR("text"), &item), kPMNoSuchEntry);
  EXPECT_EQ(item, nullptr);
  EXPECT_EQ(PMTicketReleaseItem(ticket, CFSTR("text")), kPMNoSuchEntry);
  EXPECT_EQ(PMTicketSetItem(ticket, nullptr, nullptr, CFSTR("x"), false), kPMInvalidParameter);
  EXPECT_EQ(PMTicketSetItem(ticket, nullptr, CFSTR("k"), nullptr, false), kPMInvalidParameter);
  EXPECT_EQ(PMTicketRelease(ticket), kPMNoError);
}

// A template with every value and constraint type and defaults.
PMTemplateRef MakeTemplate() {
  // The caller owns the template and must release it. The checks here are EXPECT because
  // googletest's ASSERT macros can only be used in functions that return void.
  PMTemplateRef t = nullptr;
  EXPECT_EQ(PMTemplateCreate(&t), kPMNoError);
  EXPECT_EQ(PMTemplateMakeEntry(t, CFSTR("width"), kPMValueDouble, kPMConstraintRange), kPMNoError);
  // This default and these bounds, like the margins below, have exact binary forms, so
  // ExpectTemplate can compare them with == even after they have been written as text and read
  // again.
  EXPECT_EQ(PMTemplateSetDoubleRangeConstraint(t, CFSTR("width"), 72.5, 900), kPMNoError);
  EXPECT_EQ(PMTemplateSetDoubleDefaultValue(t, CFSTR("width"), 100.25), kPMNoError);
  EXPECT_EQ(PMTemplateMakeEntry(t, CFSTR("margins"), kPMValuePMRect, kPMConstraintPrivate), kPMNoError);
  // Four different values, so that sides stored in a wrong order would show when the top (1.5) and
  // the right (4.25) are read back.
  PMRect const margins = {1.5, 2, 3, 4.25};
  EXPECT_EQ(PMTemplateSetPMRectDefaultValue(t, CFSTR("margins"), &margins), kPMNoError);
  EXPECT_EQ(PMTemplateMakeEntry(t, CFSTR("duplex"), kPMValueSInt32, kPMConstraintList), kPMNoError);
  // The negative mode stands last: reading it back checks the sign, the order and the length of
  // the list at once.
  int32_t const modes[] = {1, 3, -2};
  EXPECT_EQ(PMTemplateSetSInt32ListConstraint(t, CFSTR("duplex"), 3, modes), kPMNoError);
  EXPECT_EQ(PMTemplateSetSInt32DefaultValue(t, CFSTR("duplex"), 3), kPMNoError);
  EXPECT_EQ(PMTemplateMakeEntry(t, CFSTR("reverse"), kPMValueBoolean, kPMConstraintList), kPMNoError);
  EXPECT_EQ(PMTemplateSetBooleanDefaultValue(t, CFSTR("reverse"), true), kPMNoError);
  // This entry gets neither a list nor a default. ExpectTemplate needs it to see a missing default
  // reported, and the key count after the XML round trip includes it.
  EXPECT_EQ(PMTemplateMakeEntry(t, CFSTR("bare"), kPMValueSInt32, kPMConstraintList), kPMNoError);
  return t;
}

// Checks the values MakeTemplate sets, so the two must be changed together. It runs on the built
// template and on the one read back from XML. The numbers and the flag start out different from
// what is expected, so a getter that reports success without writing fails here.
void ExpectTemplate(PMTemplateRef t) {
  double minimum = 0, maximum = 0, width = 0;
  EXPECT_EQ(PMTemplateGetDoubleRangeConstraint(t, CFSTR("width"), &minimum, &maximum), kPMNoError);
  EXPECT_EQ(minimum, 72.5);
  EXPECT_EQ(maximum, 900);
  EXPECT_EQ(PMTemplateGetDoubleDefaultValue(t, CFSTR("width"), &width), kPMNoError);
  EXPECT_EQ(width, 100.25);
  PMRect margins = {};
  EXPECT_EQ(PMTemplateGetPMRectDefaultValue(t, CFSTR("margins"), &margins), kPMNoError);
  EXPECT_EQ(margins.top, 1.5);
  EXPECT_EQ(margins.right, 4.25);
  CFArrayRef list = nullptr;
  EXPECT_EQ(PMTemplateCopySInt32ListConstraint(t, CFSTR("duplex"), &list), kPMNoError);
  // An ASSERT that fails leaves only this helper, and the calling test goes on. It is needed here
  // because the array calls below can't take a null array, nor index 2 of a shorter one.
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(CFArrayGetCount(list), 3);
  int32_t last = 0;
  CFNumberGetValue(static_cast<CFNumberRef>(CFArrayGetValueAtIndex(list, 2)), kCFNumberSInt32Type, &last);
  EXPECT_EQ(last, -2);
  CFRelease(list);
  int32_t mode = 0;
  EXPECT_EQ(PMTemplateGetSInt32DefaultValue(t, CFSTR("duplex"), &mode), kPMNoError);
  EXPECT_EQ(mode, 3);
  Boolean reverse = false;
  EXPECT_EQ(PMTemplateGetBooleanDefaultValue(t, CFSTR("reverse"), &reverse), kPMNoError);
  EXPECT_TRUE(reverse);
  PMValueType type = 0;
  PMConstraintType constraint = 0;
  EXPECT_EQ(PMTemplateGetValueType(t, CFSTR("margins"), &type), kPMNoError);
  EXPECT_EQ(type, kPMValuePMRect);
  EXPECT_EQ(PMTemplateGetConstraintType(t, CFSTR("margins"), &constraint), kPMNoError);
  EXPECT_EQ(constraint, kPMConstraintPrivate);
  EXPECT_EQ(PMTemplateGetSInt32DefaultValue(t, CFSTR("bare"), &mode), kPMNoSuchEntry);  // no default
}

// The template is written, read back and written again. ExpectTemplate compares the values it
// knows of, while the second writing catches differences that it doesn't look at.
TEST(PMTemplate, DefaultsAndConstraintsSurviveTheXMLForm) {
  PMTemplateRef t = MakeTemplate();
  ExpectTemplate(t);
  CFDataRef xml = nullptr;
  ASSERT_EQ(PMTemplateCreateXMLData(t, &xml), kPMNoError);
  PMTemplateRef back = nullptr;
  ASSERT_EQ(PMTemplateCreateWithXMLData(xml, &back), kPMNoError);
  ExpectTemplate(back);
  CFDataRef again = nullptr;
  ASSERT_EQ(PMTemplateCreateXMLData(back, &again), kPMNoError);
  // Equal bytes require that both templates write their entries in the same order, whatever way
  // each was filled.
  EXPECT_TRUE(CFEqual(xml, again));  // the same bytes
  CFArrayRef keys = nullptr;
  ASSERT_EQ(PMTemplateCopyKeys(back, &keys), kPMNoError);
  // The five are width, margins, duplex, reverse and bare; an entry without a default must not be
  // dropped.
  EXPECT_EQ(CFArrayGetCount(keys), 5);
  CFRelease(keys);
  CFRelease(again);
  CFRelease(xml);
  PMTemplateRelease(back);
  PMTemplateRelease(t);
}

TEST(PMTemplate, SettersRefuseWhatDoesNotFitTheEntry) {
  PMTemplateRef t = MakeTemplate();
  int32_t const one = 1;
  // The setters run while the array is being initialised, from top to bottom and all on the same
  // template; the loop afterwards only compares the statuses. A row that changed the template
  // would therefore affect the rows below it.
  struct Row {
    char const* what;
    OSStatus status;
    OSStatus expected;
  } const rows[] = {
      {"boolean default on a double", PMTemplateSetBooleanDefaultValue(t, CFSTR("width"), true), kPMInvalidValueType},
      {"integer default on a boolean", PMTemplateSetSInt32DefaultValue(t, CFSTR("reverse"), 1), kPMInvalidValueType},
      {"list on a range entry", PMTemplateSetSInt32ListConstraint(t, CFSTR("width"), 1, &one), kPMInvalidValueType},
      {"range on a list entry", PMTemplateSetDoubleRangeConstraint(t, CFSTR("duplex"), 0, 1), kPMInvalidValueType},
      {"range upside down", PMTemplateSetDoubleRangeConstraint(t, CFSTR("width"), 2, 1), kPMInvalidParameter},
      {"missing entry", PMTemplateSetSInt32DefaultValue(t, CFSTR("none"), 1), kPMNoSuchEntry},
      {"second entry of a key", PMTemplateMakeEntry(t, CFSTR("width"), kPMValueDouble, kPMConstraintRange),
       kPMKeyAlreadyExists},
      {"value type 5", PMTemplateMakeEntry(t, CFSTR("x"), 5, kPMConstraintList), kPMInvalidParameter},
      {"constraint type 4", PMTemplateMakeEntry(t, CFSTR("x"), kPMValueDouble, 4), kPMInvalidParameter},
  };
  for (Row const& row : rows)
    EXPECT_EQ(row.status, row.expected) << row.what;
  PMTemplateRelease(t);
}

TEST(PMTemplate, MalformedXMLIsRefused) {
  // Wraps `body` as the content of a single entry "k" in an otherwise valid property list, so that
  // a refusal comes from the entry and not from what surrounds it.
  auto const entry = [](std::string const& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>k</key><dict>" + body +
           "</dict></dict></plist>";
  };
  // The first row shows that this entry is accepted as it stands. Rows that append to it are thus
  // refused for the added key alone.
  std::string const good = "<key>ValueType</key><integer>4</integer><key>ConstraintType</key><integer>2</integer>";
  // The default beyond 32 bits is 4294967296, or 2 to the 32nd: its low 32 bits are all zero, so a
  // reader that merely cut it down would accept it as 0.
  struct Row {
    char const* what;
    std::string xml;
    OSStatus expected;
  } const rows[] = {
      {"good", entry(good), kPMNoError},
      {"not a property list", "<plist><dict><key>k</key>", kPMInvalidTemplate},
      {"an array", "<plist version=\"1.0\"><array/></plist>", kPMInvalidTemplate},
      {"entry not a dictionary", "<plist version=\"1.0\"><dict><key>k</key><string>x</string></dict></plist>",
       kPMInvalidTemplate},
      {"no value type", entry("<key>ConstraintType</key><integer>2</integer>"), kPMInvalidTemplate},
      {"value type 3", entry("<key>ValueType</key><integer>3</integer><key>ConstraintType</key><integer>2</integer>"),
       kPMInvalidTemplate},
      {"default of another type", entry(good + "<key>Default</key><true/>"), kPMInvalidTemplate},
      {"default beyond 32 bits", entry(good + "<key>Default</key><integer>4294967296</integer>"), kPMInvalidTemplate},
      {"list of strings", entry(good + "<key>List</key><array><string>1</string></array>"), kPMInvalidTemplate},
      {"range on an integer entry", entry(good + "<key>Range</key><array><real>1</real><real>2</real></array>"),
       kPMInvalidTemplate},
  };
  for (Row const& row : rows) {
    CFDataRef const data =
        CFDataCreate(nullptr, reinterpret_cast<UInt8 const*>(row.xml.data()), static_cast<CFIndex>(row.xml.size()));
    PMTemplateRef t = nullptr;
    EXPECT_EQ(PMTemplateCreateWithXMLData(data, &t), row.expected) << row.what;
    // Holds in both directions: success must hand out a template, and a refusal must leave the
    // pointer null.
    EXPECT_EQ(t != nullptr, row.expected == kPMNoError) << row.what;
    // Goes by the pointer, not the expected status, so a template made against expectation is
    // released as well.
    if (t != nullptr) PMTemplateRelease(t);
    CFRelease(data);
  }
}

}  // namespace
