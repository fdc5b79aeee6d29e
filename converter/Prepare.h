// The mesh stages in the order a conversion runs them.
#pragma once

#include <functional>
#include <string>

#include "Import.h"

namespace convert {

// An imported model's mesh made ready for the viewer as the settings say:
// welded, turned, simplified and fitted. Throws EConvertError.
TSummary PrepareMesh(TImport& model, const TSettings& settings, const TProgress& progress,
                     const std::function<void(const std::string&)>& notice);

// The mesh file's text, as MeshText gives it, formatted on every
// processor. Throws std::invalid_argument as MeshText does.
std::string MeshFileText(const TTriangleMesh& mesh);

}  // namespace convert
