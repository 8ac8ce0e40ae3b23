/*
 * Sets up the variant that shows one directory per object: it supplies the names and the panel
 * type, and leaves keys, parameters, sheet handling and uploads to the base class's default
 * behaviour.
 */
#include "plugins/multimedia/MultimediaBrowserPlugin.h"

#include "plugins/multimedia/MultimediaComponent.h"

MultimediaBrowserPlugin::MultimediaBrowserPlugin(OrvikMobileGP* application, QObject* parent)
    : MultimediaBrowserPluginBase(application, parent)
{
    setName(PLUGIN_NAME);
    setGetParametersInstanceName(EXTENSION_ACTION);
}

PluginKind MultimediaBrowserPlugin::kind(OrvikMobileGP* application)
{
    return multimediaKind([application] { return std::make_unique<MultimediaBrowserPlugin>(application); });
}

std::unique_ptr<IMultimediaComponent> MultimediaBrowserPlugin::getMultimediaComponent(IFicheInfo*)
{
    return std::make_unique<MultimediaComponent>(application());
}
