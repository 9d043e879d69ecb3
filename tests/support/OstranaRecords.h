#pragma once

#include "ostrana/core/OvAbstractServerData.h"

#include <memory>
#include <vector>

namespace testsupport {

/// The bytes of a PNG header of the given pixel size, as the image reader reads it.
OvAbstractServerData::Data pngBytes(int width, int height);

/// One record of each of the 17 kinds, with a URL, data, a priority, a time stamp in whole
/// seconds and (varying by kind) the no-cache mark, a body, and for the image its bytes and
/// image: everything the archive form keeps.
std::vector<std::shared_ptr<OvAbstractServerData>> oneRecordOfEachKind();

/// Expects everything the envelope keeps (kind, URL, time stamp, data, priority, no-cache
/// mark) to be equal and, with `archiveExtras`, also the body and the image.
void expectSameRecord(const OvAbstractServerData& expected, const OvAbstractServerData& actual,
                      bool archiveExtras = true);

} // namespace testsupport
