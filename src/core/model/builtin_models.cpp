/*
 * Holds the library's own Bedrock geometry documents as string constants and turns geometry text
 * into a GeometryModel on request. Both functions hand a text to parse_geometry, test its error
 * first, and then move one model out of the local result, so the caller owns what it gets and the
 * constants are only read. They differ in choice and failure: the player is picked by identifier
 * and a failure raises a fault, while parse_baked_geometry takes the first model and returns a
 * failure as a value.
 */
#include "model/builtin_models.hpp"

#include <string>
#include <utility>

#include "model/geometry_reader.hpp"
#include "util/fault.hpp"

namespace brisklume {

// The two models differ only in identifier and arm width. Slim arms are 3 pixels wide instead of
// 4, and the right one starts at x -7 instead of -8, so both end at -4, flush with the body (-7 +
// 3 = -8 + 4). Each outer layer (jacket, hat, sleeves, pants) is a child of the part it covers and
// repeats its origin and size, so it follows that part's pose; inflate alone lifts it off the
// surface. Keep such pairs equal when changing a cube. The header's extern declaration gives this
// constant external linkage, which a namespace-scope const otherwise lacks.
const std::string_view kPlayerGeometryText = R"json({
  "format_version": "1.12.0",
  "minecraft:geometry": [
    {
      "description": {
        "identifier": "geometry.player.wide",
        "texture_width": 64,
        "texture_height": 64
      },
      "bones": [
        {
          "name": "root",
          "pivot": [0, 0, 0]
        },
        {
          "name": "body",
          "parent": "root",
          "pivot": [0, 24, 0],
          "cubes": [
            {
              "origin": [-4, 12, -2],
              "size": [8, 12, 4],
              "uv": [16, 16]
            }
          ]
        },
        {
          "name": "jacket",
          "parent": "body",
          "pivot": [0, 24, 0],
          "cubes": [
            {
              "origin": [-4, 12, -2],
              "size": [8, 12, 4],
              "uv": [16, 32],
              "inflate": 0.25
            }
          ]
        },
        {
          "name": "head",
          "parent": "root",
          "pivot": [0, 24, 0],
          "cubes": [
            {
              "origin": [-4, 24, -4],
              "size": [8, 8, 8],
              "uv": [0, 0]
            }
          ]
        },
        {
          "name": "hat",
          "parent": "head",
          "pivot": [0, 24, 0],
          "cubes": [
            {
              "origin": [-4, 24, -4],
              "size": [8, 8, 8],
              "uv": [32, 0],
              "inflate": 0.5
            }
          ]
        },
        {
          "name": "rightArm",
          "parent": "root",
          "pivot": [-5, 22, 0],
          "cubes": [
            {
              "origin": [-8, 12, -2],
              "size": [4, 12, 4],
              "uv": [40, 16]
            }
          ]
        },
        {
          "name": "rightSleeve",
          "parent": "rightArm",
          "pivot": [-5, 22, 0],
          "cubes": [
            {
              "origin": [-8, 12, -2],
              "size": [4, 12, 4],
              "uv": [40, 32],
              "inflate": 0.25
            }
          ]
        },
        {
          "name": "leftArm",
          "parent": "root",
          "pivot": [5, 22, 0],
          "cubes": [
            {
              "origin": [4, 12, -2],
              "size": [4, 12, 4],
              "uv": [32, 48]
            }
          ]
        },
        {
          "name": "leftSleeve",
          "parent": "leftArm",
          "pivot": [5, 22, 0],
          "cubes": [
            {
              "origin": [4, 12, -2],
              "size": [4, 12, 4],
              "uv": [48, 48],
              "inflate": 0.25
            }
          ]
        },
        {
          "name": "rightLeg",
          "parent": "root",
          "pivot": [-1.9, 12, 0],
          "cubes": [
            {
              "origin": [-3.9, 0, -2],
              "size": [4, 12, 4],
              "uv": [0, 16]
            }
          ]
        },
        {
          "name": "rightPants",
          "parent": "rightLeg",
          "pivot": [-1.9, 12, 0],
          "cubes": [
            {
              "origin": [-3.9, 0, -2],
              "size": [4, 12, 4],
              "uv": [0, 32],
              "inflate": 0.25
            }
          ]
        },
        {
          "name": "leftLeg",
          "parent": "root",
          "pivot": [1.9, 12, 0],
          "cubes": [
            {
              "origin": [-0.1, 0, -2],
              "size": [4, 12, 4],
              "uv": [16, 48]
            }
          ]
        },
        {
          "name": "leftPants",
          "parent": "leftLeg",
          "pivot": [1.9, 12, 0],
          "cubes": [
            {
              "origin": [-0.1, 0, -2],
              "size": [4, 12, 4],
              "uv": [0, 48],
              "inflate": 0.25
            }
          ]
        }
      ]
    },
    {
      "description": {
        "identifier": "geometry.player.slim",
        "texture_width": 64,
        "texture_height": 64
      },
      "bones": [
        {
          "name": "root",
          "pivot": [0, 0, 0]
        },
        {
          "name": "body",
          "parent": "root",
          "pivot": [0, 24, 0],
          "cubes": [
            {
              "origin": [-4, 12, -2],
              "size": [8, 12, 4],
              "uv": [16, 16]
            }
          ]
        },
        {
          "name": "jacket",
          "parent": "body",
          "pivot": [0, 24, 0],
          "cubes": [
            {
              "origin": [-4, 12, -2],
              "size": [8, 12, 4],
              "uv": [16, 32],
              "inflate": 0.25
            }
          ]
        },
        {
          "name": "head",
          "parent": "root",
          "pivot": [0, 24, 0],
          "cubes": [
            {
              "origin": [-4, 24, -4],
              "size": [8, 8, 8],
              "uv": [0, 0]
            }
          ]
        },
        {
          "name": "hat",
          "parent": "head",
          "pivot": [0, 24, 0],
          "cubes": [
            {
              "origin": [-4, 24, -4],
              "size": [8, 8, 8],
              "uv": [32, 0],
              "inflate": 0.5
            }
          ]
        },
        {
          "name": "rightArm",
          "parent": "root",
          "pivot": [-5, 22, 0],
          "cubes": [
            {
              "origin": [-7, 12, -2],
              "size": [3, 12, 4],
              "uv": [40, 16]
            }
          ]
        },
        {
          "name": "rightSleeve",
          "parent": "rightArm",
          "pivot": [-5, 22, 0],
          "cubes": [
            {
              "origin": [-7, 12, -2],
              "size": [3, 12, 4],
              "uv": [40, 32],
              "inflate": 0.25
            }
          ]
        },
        {
          "name": "leftArm",
          "parent": "root",
          "pivot": [5, 22, 0],
          "cubes": [
            {
              "origin": [4, 12, -2],
              "size": [3, 12, 4],
              "uv": [32, 48]
            }
          ]
        },
        {
          "name": "leftSleeve",
          "parent": "leftArm",
          "pivot": [5, 22, 0],
          "cubes": [
            {
              "origin": [4, 12, -2],
              "size": [3, 12, 4],
              "uv": [48, 48],
              "inflate": 0.25
            }
          ]
        },
        {
          "name": "rightLeg",
          "parent": "root",
          "pivot": [-1.9, 12, 0],
          "cubes": [
            {
              "origin": [-3.9, 0, -2],
              "size": [4, 12, 4],
              "uv": [0, 16]
            }
          ]
        },
        {
          "name": "rightPants",
          "parent": "rightLeg",
          "pivot": [-1.9, 12, 0],
          "cubes": [
            {
              "origin": [-3.9, 0, -2],
              "size": [4, 12, 4],
              "uv": [0, 32],
              "inflate": 0.25
            }
          ]
        },
        {
          "name": "leftLeg",
          "parent": "root",
          "pivot": [1.9, 12, 0],
          "cubes": [
            {
              "origin": [-0.1, 0, -2],
              "size": [4, 12, 4],
              "uv": [16, 48]
            }
          ]
        },
        {
          "name": "leftPants",
          "parent": "leftLeg",
          "pivot": [1.9, 12, 0],
          "cubes": [
            {
              "origin": [-0.1, 0, -2],
              "size": [4, 12, 4],
              "uv": [0, 48],
              "inflate": 0.25
            }
          ]
        }
      ]
    }
  ]
}
)json";

// The parent, body, is no bone of this document, so the link is kept as a name, and renaming the
// player's body bone would break it. The cube spans y 8 to 24 and z 2 to 3, starting where the
// player's body cube ends; its pivot lies on the top edge next to the body, so the 6 degree
// rotation swings the cape from there. Faces carry their own rectangles: in rows 1 to 17, east,
// south, west and north take columns 0 to 1, 1 to 11, 11 to 12 and 12 to 22, with up and down in
// row 0.
const std::string_view kCapeGeometryText = R"json({
  "format_version": "1.12.0",
  "minecraft:geometry": [
    {
      "description": {
        "identifier": "geometry.cape",
        "texture_width": 64,
        "texture_height": 32
      },
      "bones": [
        {
          "name": "cape",
          "parent": "body",
          "pivot": [0, 24, 2],
          "rotation": [6, 0, 0],
          "cubes": [
            {
              "origin": [-5, 8, 2],
              "size": [10, 16, 1],
              "uv": {
                "south": {"uv": [1, 1], "uv_size": [10, 16]},
                "north": {"uv": [12, 1], "uv_size": [10, 16]},
                "east": {"uv": [0, 1], "uv_size": [1, 16]},
                "west": {"uv": [11, 1], "uv_size": [1, 16]},
                "up": {"uv": [1, 0], "uv_size": [10, 1]},
                "down": {"uv": [11, 0], "uv_size": [10, 1]}
              }
            }
          ]
        }
      ]
    }
  ]
}
)json";

// Several values here must agree with elytra_pose.cpp: the bone names, by which it finds the
// wings, the pivot height of 24, and the rotations, which equal its resting pose, so a model that
// was never posed already looks at rest. The wings share one cube and one texture offset; what
// sets them apart is the pivot at x 5 or -5, the opposite z rotation and the mirror flag, which
// flips the texture for the right wing. The box layout takes 2 * (10 + 2) = 24 by 2 + 20 = 22
// texels from column 22, which fits the 64 by 32 texture.
const std::string_view kElytraGeometryText = R"json({
  "format_version": "1.12.0",
  "minecraft:geometry": [
    {
      "description": {
        "identifier": "geometry.elytra",
        "texture_width": 64,
        "texture_height": 32
      },
      "bones": [
        {
          "name": "leftWing",
          "parent": "root",
          "pivot": [5, 24, 2],
          "rotation": [15, 0, -15],
          "cubes": [
            {"origin": [-5, 4, 2], "size": [10, 20, 2], "inflate": 1, "uv": [22, 0]}
          ]
        },
        {
          "name": "rightWing",
          "parent": "root",
          "pivot": [-5, 24, 2],
          "rotation": [15, 0, 15],
          "mirror": true,
          "cubes": [
            {"origin": [-5, 4, 2], "size": [10, 20, 2], "inflate": 1, "uv": [22, 0]}
          ]
        }
      ]
    }
  ]
}
)json";

// The text holds both variants, so each call parses both and discards the one not asked for.
// Neither failure depends on the caller's input, since the text is a constant; that is why they
// raise a fault instead of returning an error as parse_baked_geometry does.
GeometryModel baked_player_model(bool slim) {
  GeometryParseResult parsed = parse_geometry(kPlayerGeometryText);
  if (parsed.error) {
    // raise_fault must not return: this branch has no return of its own, and the end of the
    // function has no value to give.
    raise_fault("baked player geometry must parse: " + geometry_error_diagnostic(*parsed.error));
  }
  // These names must match the identifiers in kPlayerGeometryText letter for letter; a renamed
  // model there still parses but ends in the fault below.
  const std::string_view wanted = slim ? "geometry.player.slim" : "geometry.player.wide";
  // Matching by identifier keeps the choice independent of the order of the models in the text.
  // The loop variable is a non-const reference so that the match can be moved out, bones and cubes
  // included, instead of copied.
  for (GeometryModel& model : parsed.models) {
    if (model.identifier == wanted) return std::move(model);
  }
  raise_fault("baked player geometry must contain both arm variants");
}

// The text may be a cosmetic's own geometry, so a bad document is an ordinary result here and goes
// back to the caller in the variant.
std::variant<GeometryModel, GeometryError> parse_baked_geometry(std::string_view text) {
  GeometryParseResult parsed = parse_geometry(text);
  if (parsed.error) return std::move(*parsed.error);
  // A text can parse without error and still hold no model. This test has to come before front(),
  // which is undefined on an empty vector.
  if (parsed.models.empty()) return no_geometry_error();
  return std::move(parsed.models.front());
}

}  // namespace brisklume
