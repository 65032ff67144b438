#include "host/stdmaps.h"

#include <new>

SolidColorMap::~SolidColorMap() {
    DeleteAllRefsFromMe();
}

RefTargetHandle SolidColorMap::Clone(RemapDir &remap) {
    return CloneInto(new (std::nothrow) SolidColorMap, remap);
}

PlainMtl::~PlainMtl() {
    DeleteAllRefsFromMe();
}

RefTargetHandle PlainMtl::Clone(RemapDir &remap) {
    return CloneInto(new (std::nothrow) PlainMtl, remap);
}
