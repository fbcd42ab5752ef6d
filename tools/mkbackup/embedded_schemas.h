#ifndef QM_TOOLS_MKBACKUP_EMBEDDED_SCHEMAS_H_
#define QM_TOOLS_MKBACKUP_EMBEDDED_SCHEMAS_H_

#include <string_view>

namespace qm::mkbackup {

// The CREATE statements of one database, compiled into the program from tools/mkbackup/schemas.
// Names: sms_38, sms_51, addressbook, call, callrecord, notes, whatsapp, manifest_db.
// Returns an empty view for an unknown name.
std::string_view EmbeddedSchema(std::string_view name);

}  // namespace qm::mkbackup

#endif  // QM_TOOLS_MKBACKUP_EMBEDDED_SCHEMAS_H_
