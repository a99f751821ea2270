#pragma once

#include "platform/gstptr.h"

#include <QList>
#include <QString>
#include <QtGui/qwindowdefs.h>

#include <gst/gst.h>

#include <functional>

namespace zuv {

// Answers a video sink's request for a window from a bus sync handler: true when the message
// was that request (the caller drops it); a window of 0 leaves the sink to open its own.
bool answerWindowRequest(GstMessage *message, WId window);

// Turns one of playbin's "flags" on or off by its nick; the flags type is not in the public
// headers. Unknown nicks change nothing.
void setPlayFlag(GstElement *playbin, const char *nick, bool on);

// A bin with ghost pads made from a gst-launch description, so that a one-element and a
// many-element description plug in alike. A description with recoverable errors (an unknown
// property) still yields a bin in GStreamer; it is not what was asked for, so it fails here.
GstObjectPtr<GstElement> parseBin(const QString &description, QString *error);
// A whole pipeline from a gst-launch description, refused on any error. For both: an element
// that is not installed is named in the error, and asked of the desktop's installer.
GstObjectPtr<GstElement> parseLaunch(const QByteArray &description, QString *error);

// A value for a gst-launch description, in double quotes with quotes and backslashes escaped.
QString quotedLaunchValue(QString text);

// A gst-launch description that makes the same element the device would make: its factory and
// the property that names the device. Empty when the device makes no element.
QString describeDeviceElement(GstDevice *device);

// What a demuxer's or navigator's new pad carries: by its caps, else by its name
// ("video_0", "audio_1"...).
enum class PadMedia { Video, Audio, Other };
PadMedia padMedia(GstPad *pad);

// Plugs a branch onto a new pad, from the streaming thread that announced it: adds the chain
// and the side elements to the bin, links the chain in order, runs linkSide (for side branches
// such as a subtitle source feeding the chain), brings everything to the bin's state and links
// the pad to the chain's head. Takes every element, fresh or a reference given away, also on
// failure (a null entry makes it fail).
bool plugPadIntoChain(GstElement *bin, GstPad *pad, const QList<GstElement *> &chain,
                      const QList<GstElement *> &side = {},
                      const std::function<bool()> &linkSide = {});

// Posts an error from an element on its bus, as the element would, so that the graph's opening
// fails with this text.
void postElementError(GstElement *source, const QString &text);

} // namespace zuv
