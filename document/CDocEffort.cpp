// The document's part in percent effort.
#include "CDoc.h"

namespace novarel {

int CDoc::LoadProjectOfCostCenter(float costCenter) {
    if (!KnowCostCenter(costCenter))
        return 0;
    return LoadProject(costCenter);
}

} // namespace novarel
