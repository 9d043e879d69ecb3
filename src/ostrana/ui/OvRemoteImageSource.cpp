/*
 * Keeps the installed source in a function-local static: null at first, and replaced by each
 * install.
 */
#include "ostrana/ui/OvRemoteImageSource.h"

namespace {
OvRemoteImageSource*& current() {
    static OvRemoteImageSource* source = nullptr;
    return source;
}
} // namespace

OvRemoteImageSource* OvRemoteImageSource::installed() {
    return current();
}

void OvRemoteImageSource::install(OvRemoteImageSource* source) {
    current() = source;
}
