#pragma once

#include <QString>

// One param_db entry of the database plugin's parameters: which sheet field
// identifies an object's images, where uploads go and which sheet describes
// an image.
struct ParamDB {
    QString infoName;
    QString fieldRef;
    // Under the root; ends with "\". Found again by it after an upload.
    QString localPath;
    QString localPathRoot;
    QString metaInfoName;
};
