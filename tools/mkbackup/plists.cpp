// Info.plist, Status.plist and Manifest.plist of the backup folder. Info.plist is XML as
// iTunes writes it (each value on the line after its key) unless the binary form is asked for;
// the other two are binary, as iTunes writes them.
#include <plist/plist.h>

#include <fstream>
#include <stdexcept>

#include "tools/mkbackup/generator.h"

namespace qm::mkbackup {

namespace {

void WritePlist(const std::filesystem::path& path, plist_t root, bool binary) {
  char* data = nullptr;
  uint32_t length = 0;
  if (binary) {
    plist_to_bin(root, &data, &length);
  } else {
    plist_to_xml(root, &data, &length);
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data, length);
  if (binary) {
    plist_to_bin_free(data);
  } else {
    plist_to_xml_free(data);
  }
  plist_free(root);
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

plist_t String(const std::string& s) {
  return plist_new_string(s.c_str());
}

}  // namespace

void WritePlists(Context& ctx) {
  Rng rng = ctx.rng.Fork(7);
  const bool modern = ctx.options.manifest == ManifestKind::kDb;
  const std::string udid = rng.Hex(40);
  const std::string serial = "F2LQ" + rng.Hex(8);
  std::string serialUpper;
  for (char c : serial)
    serialUpper.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
  const int32_t date2001 = static_cast<int32_t>(ctx.backupTime - kSeconds1970To2001);
  // The classic layouts describe an iPhone 6 on iOS 9 or 10; an era names its own phone.
  const Era* era = ctx.era;
  const std::string productVersion = era ? era->productVersion : modern ? "10.3.3" : "9.3.2";
  const std::string buildVersion = era ? era->buildVersion : modern ? "14G60" : "13F69";
  const std::string productType = era ? era->productType : "iPhone7,2";
  const std::string productName = era ? era->productName : "iPhone 6";
  std::string backupDate = UtcText(ctx.backupTime);
  backupDate[10] = 'T';
  backupDate += "Z";
  ctx.device = {
      {"display_name", ctx.profile.deviceName},
      {"device_name", ctx.profile.deviceName},
      {"phone_number", "+1 (612) 555-0100"},
      {"serial_number", serialUpper},
      {"last_backup_date", backupDate},
      {"last_backup_unix", ctx.backupTime},
      {"product_type", productType},
      {"product_version", productVersion},
      {"unique_identifier", udid},
      {"encrypted", false},
  };

  plist_t info = plist_new_dict();
  plist_dict_set_item(info, "Build Version", String(buildVersion));
  plist_dict_set_item(info, "Device Name", String(ctx.profile.deviceName));
  plist_dict_set_item(info, "Display Name", String(ctx.profile.deviceName));
  plist_dict_set_item(info, "GUID", String(rng.Hex(32)));
  plist_dict_set_item(
      info, "ICCID",
      String("8901260" + std::to_string(rng.Between(100000000000LL, 999999999999LL))));
  plist_dict_set_item(info, "IMEI",
                      String(std::to_string(rng.Between(350000000000000LL, 359999999999999LL))));
  plist_t apps = plist_new_array();
  plist_array_append_item(apps, String("net.whatsapp.WhatsApp"));
  plist_array_append_item(apps, String("com.example.photos"));
  plist_array_append_item(apps, String("com.example.camera"));
  plist_dict_set_item(info, "Installed Applications", apps);
  plist_dict_set_item(info, "Last Backup Date", plist_new_date(date2001, 0));
  plist_dict_set_item(info, "Phone Number", String("+1 (612) 555-0100"));
  plist_dict_set_item(info, "Product Name", String(productName));
  plist_dict_set_item(info, "Product Type", String(productType));
  plist_dict_set_item(info, "Product Version", String(productVersion));
  plist_dict_set_item(info, "Serial Number", String(serialUpper));
  plist_dict_set_item(info, "Target Identifier", String(udid));
  plist_dict_set_item(info, "Target Type", String("Device"));
  plist_dict_set_item(info, "Unique Identifier", String(udid));
  plist_dict_set_item(info, "iTunes Version", String("12.4.0.119"));
  WritePlist(ctx.options.out / "Info.plist", info, ctx.options.binaryPlist);

  plist_t status = plist_new_dict();
  plist_dict_set_item(status, "BackupState", String("new"));
  plist_dict_set_item(status, "Date", plist_new_date(date2001, 0));
  plist_dict_set_item(status, "IsFullBackup", plist_new_bool(0));
  plist_dict_set_item(status, "SnapshotState", String("finished"));
  plist_dict_set_item(status, "UUID", String(rng.Uuid()));
  plist_dict_set_item(status, "Version", String(modern ? "3.2" : "2.4"));
  WritePlist(ctx.options.out / "Status.plist", status, true);

  plist_t manifest = plist_new_dict();
  plist_t applications = plist_new_dict();
  for (const char* id : {"net.whatsapp.WhatsApp", "com.example.photos", "com.example.camera"}) {
    plist_t app = plist_new_dict();
    plist_dict_set_item(app, "CFBundleIdentifier", String(id));
    plist_dict_set_item(app, "CFBundleVersion", String("1.0"));
    plist_dict_set_item(app, "ContainerContentClass", String("Data/Application"));
    plist_dict_set_item(applications, id, app);
  }
  plist_dict_set_item(manifest, "Applications", applications);
  plist_dict_set_item(manifest, "Date", plist_new_date(date2001, 0));
  plist_dict_set_item(manifest, "IsEncrypted", plist_new_bool(0));
  plist_t lockdown = plist_new_dict();
  plist_dict_set_item(lockdown, "BuildVersion", String(buildVersion));
  plist_dict_set_item(lockdown, "DeviceName", String(ctx.profile.deviceName));
  plist_dict_set_item(lockdown, "ProductType", String(productType));
  plist_dict_set_item(lockdown, "ProductVersion", String(productVersion));
  plist_dict_set_item(lockdown, "SerialNumber", String(serialUpper));
  plist_dict_set_item(lockdown, "UniqueDeviceID", String(udid));
  plist_dict_set_item(manifest, "Lockdown", lockdown);
  plist_dict_set_item(manifest, "SystemDomainsVersion", String(modern ? "22.0" : "20.0"));
  plist_dict_set_item(manifest, "Version", String(modern ? "10.0" : "9.1"));
  plist_dict_set_item(manifest, "WasPasscodeSet", plist_new_bool(0));
  WritePlist(ctx.options.out / "Manifest.plist", manifest, true);
}

}  // namespace qm::mkbackup
