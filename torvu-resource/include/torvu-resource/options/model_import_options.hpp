#pragma once

// Import options of models: how a model imported from a foreign format finds the textures
// whose paths it stores (the importer keeps only the file name of a stored path and looks for
// it by one of these methods).
#include <filesystem>
#include <variant>

#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/text.hpp"
#include "torvu-resource/import_options.hpp"

namespace torvu {

struct MaterialSearchOptions {
  // Look in the given folder.
  struct MaterialsDirectory {
    std::filesystem::path path;
    friend bool operator==(const MaterialsDirectory&, const MaterialsDirectory&) = default;
    TORVU_REFLECT_CASE(MaterialsDirectory, "MaterialsDirectory", TORVU_FIELD_NAMED("0", path))
  };
  // Look up the folder hierarchy.
  struct RecursiveUp {
    friend bool operator==(const RecursiveUp&, const RecursiveUp&) = default;
    TORVU_REFLECT_CASE(RecursiveUp, "RecursiveUp")
  };
  // Search starting at the working folder.
  struct WorkingDirectory {
    friend bool operator==(const WorkingDirectory&, const WorkingDirectory&) = default;
    TORVU_REFLECT_CASE(WorkingDirectory, "WorkingDirectory")
  };
  // Use the stored path unchanged.
  struct UsePathDirectly {
    friend bool operator==(const UsePathDirectly&, const UsePathDirectly&) = default;
    TORVU_REFLECT_CASE(UsePathDirectly, "UsePathDirectly")
  };

  std::variant<MaterialsDirectory, RecursiveUp, WorkingDirectory, UsePathDirectly> kind{RecursiveUp{}};

  friend bool operator==(const MaterialSearchOptions&, const MaterialSearchOptions&) = default;

  TORVU_REFLECT_VARIANT(MaterialSearchOptions, "torvu_impl::resource::model::MaterialSearchOptions", "torvu-impl",
                        kind, reflect_doc(" A way of searching the textures that a model refers to."))
};

struct ModelImportOptions {
  MaterialSearchOptions material_search_options;

  friend bool operator==(const ModelImportOptions&, const ModelImportOptions&) = default;

  TORVU_REFLECT(ModelImportOptions, "torvu_impl::resource::model::ModelImportOptions", "torvu-impl",
                reflect_doc(" Options with which a model resource is imported."),
                TORVU_FIELD(material_search_options))
};

}  // namespace torvu
