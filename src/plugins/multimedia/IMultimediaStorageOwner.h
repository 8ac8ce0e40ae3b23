#pragma once

class MultimediaStoragePersistor;

// A multimedia plugin as the strip sees it offline: the owner of the store of
// local copies of server files.
class IMultimediaStorageOwner {
public:
    virtual ~IMultimediaStorageOwner() = default;

    virtual MultimediaStoragePersistor* getMultimediaStoragePersistor() const = 0;
};
