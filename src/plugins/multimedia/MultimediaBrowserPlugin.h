#pragma once

#include "plugins/multimedia/MultimediaBrowserPluginBase.h"

#include "app/plugins/PluginKind.h"

// The multimedia plugin whose files lie in one directory per map object on
// the server side.
class MultimediaBrowserPlugin : public MultimediaBrowserPluginBase {
    Q_OBJECT
public:
    static inline const QString PLUGIN_NAME = QStringLiteral("MultimediaBrowser");
    static inline const QString EXTENSION_ACTION = QStringLiteral("MultimediaBrowser.OpenMultimediaBrowser");

    explicit MultimediaBrowserPlugin(OrvikMobileGP* application = nullptr, QObject* parent = nullptr);

    // One object for the run; a later load while online asks the parameters again.
    static PluginKind kind(OrvikMobileGP* application);

    std::unique_ptr<IMultimediaComponent> getMultimediaComponent(IFicheInfo* sheet) override;
};
