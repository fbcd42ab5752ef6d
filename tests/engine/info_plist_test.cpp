#include "engine/info_plist.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include "platform/status.h"
#include "platform/utf.h"
#include "tests/engine/test_support.h"

namespace qm {
namespace {

using namespace std::string_literals;

// An Info.plist as the device writes it, one key or value per line.
std::string XmlPlist(std::string_view name, std::string_view date, std::string_view phone,
                     std::string_view serial) {
  std::string s =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<plist version=\"1.0\">\n<dict>\n";
  s += "\t<key>Build Version</key>\n\t<string>13E238</string>\n";
  s += "\t<key>Display Name</key>\n\t<string>" + std::string(name) + "</string>\n";
  s += "\t<key>Last Backup Date</key>\n\t<date>" + std::string(date) + "</date>\n";
  if (!phone.empty())
    s += "\t<key>Phone Number</key>\n\t<string>" + std::string(phone) + "</string>\n";
  s += "\t<key>Serial Number</key>\n\t<string>" + std::string(serial) + "</string>\n";
  s += "\t<key>Target Type</key>\n\t<string>Device</string>\n</dict>\n</plist>\n";
  return s;
}

BackupInfo ReadText(std::string_view text) {
  BackupInfo info;
  MemoryLineSource lines(text);
  ReadInfoPlistText(lines, info);
  return info;
}

TEST(InfoPlistText, ReadsTheFourKeys) {
  test::ScopedEnv tz("TZ", "UTC0");
  const BackupInfo info = ReadText(
      XmlPlist("Anna’s iPhone", "2016-05-04T09:12:33Z", "+49 170 1234567", "F2LQ1234ABCD"));
  EXPECT_EQ(info.displayName, u"Anna\u2019s iPhone");
  EXPECT_EQ(info.lastBackupDate, "2016-05-04 09:12:33");
  EXPECT_EQ(info.phoneNumber, "+49 170 1234567");
  EXPECT_EQ(info.serialNumber, "F2LQ1234ABCD");
  EXPECT_FALSE(info.encrypted);
  EXPECT_TRUE(info.folderPath.empty());
}

// The display name becomes UTF-16; the phone and serial numbers keep their bytes, even when
// they are not UTF-8.
TEST(InfoPlistText, DisplayNameIsDecodedOtherValuesKeepTheirBytes) {
  const BackupInfo info =
      ReadText(XmlPlist("Jürgens 手机 😀", "x", "\xE2\x80\x8E+86\xFF", "S\xC3\xA9r"));
  EXPECT_EQ(info.displayName, u"Jürgens 手机 😀");
  EXPECT_EQ(info.phoneNumber, "\xE2\x80\x8E+86\xFF");
  EXPECT_EQ(info.serialNumber, "S\xC3\xA9r");
}

TEST(InfoPlistText, ValuesAreTakenOnlyFromTheNextLine) {
  struct Case {
    const char* name;
    std::string text;
    std::u16string displayName;
    std::string phone, serial;
  };
  const Case cases[] = {
      {"one line",
       "<plist><dict><key>Display Name</key><string>A</string><key>Phone Number</key>"
       "<string>1</string><key>Serial Number</key><string>S</string></dict></plist>",
       u"", "", ""},
      {"value not on the next line", "<key>Display Name</key>\n\n<string>A</string>\n", u"", "",
       ""},
      {"key spelled otherwise", "<key>display name</key>\n<string>A</string>\n", u"", "", ""},
      {"no opening tag", "<key>Phone Number</key>\n1234</string>\n", u"", "", ""},
      {"no closing tag", "<key>Phone Number</key>\n<string>12\n", u"", "12\n", ""},
      {"CR LF endings", "<key>Phone Number</key>\r\n<string>12\r\n", u"", "12\n", ""},
      {"key line is the last line",
       "<key>Display Name</key>\n<string>A</string>\n"
       "<key>Display Name</key>",
       u"A", "", ""},
      {"reading stops at the serial number",
       "<key>Serial Number</key>\n<string>S</string>\n<key>Phone "
       "Number</key>\n<string>1</string>\n",
       u"", "", "S"},
      {"zero byte ends a line", "<key>Phone Number</key>\n<string>1\0 2</string>\n"s, u"", "1", ""},
  };
  for (const Case& c : cases) {
    const BackupInfo info = ReadText(c.text);
    EXPECT_EQ(info.displayName, c.displayName) << c.name;
    EXPECT_EQ(info.phoneNumber, c.phone) << c.name;
    EXPECT_EQ(info.serialNumber, c.serial) << c.name;
    EXPECT_EQ(info.lastBackupDate, "") << c.name;
  }
}

// A line reader with a 2048-byte buffer splits longer lines; the rest of a long key line is then
// taken as the value line.
TEST(InfoPlistText, LongLinesComeInPieces) {
  const std::string pad(kPlistLineMax - std::string("<key>Phone Number</key>").size(), ' ');
  BackupInfo info =
      ReadText("<key>Phone Number</key>" + pad + "<string>1</string>\n<string>2</string>\n");
  EXPECT_EQ(info.phoneNumber, "1");
  info = ReadText("<key>Phone Number</key>" + pad.substr(1) + "\n<string>2</string>\n");
  EXPECT_EQ(info.phoneNumber, "2");
}

TEST(InfoPlistText, FileAndMemoryReadersAgree) {
  test::TempDir dir;
  const std::string pad(3000, 'x');
  const std::string text = "<key>Display Name</key>\n<string>" + pad + "</string>\n" +
                           "<key>Phone Number</key>" + pad + "\n<string>7</string>\n" +
                           "<key>Serial Number</key>\n<string>S" + std::string("\0q", 2) +
                           "</string>\n";
  test::WriteFile(dir / "Info.plist", text);
  BackupInfo fromFile;
  ASSERT_EQ(ReadInfoPlistFile(dir / "Info.plist", fromFile), kOk);
  const BackupInfo fromMemory = ReadText(text);
  EXPECT_EQ(fromFile.displayName, fromMemory.displayName);
  EXPECT_EQ(fromFile.phoneNumber, fromMemory.phoneNumber);
  EXPECT_EQ(fromFile.serialNumber, "S");
  EXPECT_EQ(fromMemory.serialNumber, "S");
  EXPECT_EQ(fromFile.displayName.size(), kPlistLineMax - std::string("<string>").size());
}

TEST(InfoPlistFile, RefusesWhatIsNotAFile) {
  test::TempDir dir;
  BackupInfo info;
  EXPECT_EQ(ReadInfoPlistFile(dir / "Info.plist", info), kInvalidInput);
  std::filesystem::create_directory(dir / "Info.plist");
  EXPECT_EQ(ReadInfoPlistFile(dir / "Info.plist", info), kInvalidInput);
}

// Writes a binary plist with libplist's own writer.
std::string BinaryPlist(const std::function<void(plist_t dict)>& fill) {
  plist_t dict = plist_new_dict();
  fill(dict);
  char* bin = nullptr;
  uint32_t len = 0;
  plist_to_bin(dict, &bin, &len);
  plist_free(dict);
  std::string out(bin, len);
  plist_to_bin_free(bin);
  return out;
}

TEST(InfoPlistBinary, ReadsTheFourKeys) {
  test::ScopedEnv tz("TZ", "CST-8");
  const std::string data = BinaryPlist([](plist_t d) {
    plist_dict_set_item(d, "Display Name", plist_new_string("Ирина’s iPhone"));
    // 2016-05-04T23:30:00Z, in seconds since 2001-01-01.
    plist_dict_set_item(d, "Last Backup Date", plist_new_date(1462404600 - 978307200, 0));
    plist_dict_set_item(d, "Phone Number", plist_new_string("+7 900 000-00-00"));
    plist_dict_set_item(d, "Serial Number", plist_new_string("C39ABCDEF"));
    plist_dict_set_item(d, "Build Version", plist_new_string("19H12"));
  });
  test::TempDir dir;
  test::WriteFile(dir / "Info.plist", data);
  BackupInfo info;
  ASSERT_EQ(ReadInfoPlistFile(dir / "Info.plist", info), kOk);
  EXPECT_EQ(info.displayName, u"Ирина’s iPhone");
  EXPECT_EQ(info.lastBackupDate, "2016-05-05 07:30:00");
  EXPECT_EQ(info.phoneNumber, "+7 900 000-00-00");
  EXPECT_EQ(info.serialNumber, "C39ABCDEF");
}

TEST(InfoPlistBinary, MissingKeysAndOtherTypesGiveEmptyFields) {
  const std::string data = BinaryPlist([](plist_t d) {
    plist_dict_set_item(d, "Display Name", plist_new_uint(7));
    plist_dict_set_item(d, "Last Backup Date", plist_new_string("2016-05-04T09:12:33Z"));
  });
  test::ScopedEnv tz("TZ", "UTC0");
  BackupInfo info;
  info.phoneNumber = "old";
  ASSERT_TRUE(ReadInfoPlistBinary(data, info));
  EXPECT_EQ(info.displayName, u"");
  EXPECT_EQ(info.lastBackupDate, "2016-05-04 09:12:33");
  EXPECT_EQ(info.phoneNumber, "");
  EXPECT_FALSE(ReadInfoPlistBinary("bplist00 damaged", info));
  EXPECT_FALSE(ReadInfoPlistBinary(data.substr(0, data.size() / 2), info));
}

// A damaged binary plist still counts as an opened Info.plist, with empty fields.
TEST(InfoPlistBinary, DamagedFileGivesAnEmptyRecord) {
  test::TempDir dir;
  test::WriteFile(dir / "Info.plist", "bplist00\x01\x02\x03");
  BackupInfo info;
  EXPECT_EQ(ReadInfoPlistFile(dir / "Info.plist", info), kOk);
  EXPECT_EQ(info.displayName, u"");
}

}  // namespace
}  // namespace qm
