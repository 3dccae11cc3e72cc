#pragma once

// The Qt backend's open-file dialog: the rules by which it turns the VCL's
// settings into Qt's, and mends the name it returns.

#include <QString>
#include <QStringList>

// Qt's name filters for a VCL filter text.
QStringList QtNameFilters(const QString& Filter);

// The name the dialog returned, mended for names on a file system that heeds
// case: when Name does not exist but exactly one file in its folder has that
// name without regard to case, that file's real name. And when Name is a name
// without extension plus "." DefaultExt (Qt appends it even to a file chosen
// under "All Files") and only the name without it exists, that one.
QString RealFileName(const QString& Name, const QString& DefaultExt);
