// The split of app media into App Photos and App Videos.
#pragma once

#include "engine/media_records.h"

namespace qm {

// Appends each record of `media`, in order, to the group of its app in `photos` or `videos`:
// a name whose extension is in the picture list goes to the photos; otherwise one in the video
// or audio list goes to the videos; anything else goes to the photos. An extension is matched as
// "ext|" against the list with a final '|', so it matches whole list entries at their end.
void SplitAppMedia(const AppMediaList& media, AppMediaGroups& photos, AppMediaGroups& videos);

}  // namespace qm
