#ifndef QM_TOOLS_MKBACKUP_EMBEDDED_SCHEMAS_H_
#define QM_TOOLS_MKBACKUP_EMBEDDED_SCHEMAS_H_

#include <string_view>

namespace qm::mkbackup {

// The CREATE statements of one database, compiled into the program from tools/mkbackup/schemas.
// Names: sms_38, sms_51, addressbook, call, callrecord, notes, whatsapp, manifest_db (the
// classic layouts), and the eras' sms_ios10, sms_ios14, sms_ios17, addressbook_ios15,
// addressbook_ios5, callrecord_ios9, callrecord_ios10, callhistory_ios14, callhistory_ios17,
// notes_ios6, notes_ios8, whatsapp_2017, whatsapp_2023.
// Returns an empty view for an unknown name.
std::string_view EmbeddedSchema(std::string_view name);

}  // namespace qm::mkbackup

#endif  // QM_TOOLS_MKBACKUP_EMBEDDED_SCHEMAS_H_
