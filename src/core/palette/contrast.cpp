/*
 * Measures contrast between colours and uses it to choose text, outline, shadow and badge colours.
 * A colour is judged by its worst ratio over all backgrounds, and that one number is compared with
 * the legible and readable thresholds. The two choosers resolve references to opaque colours,
 * measure the main colour, find the candidate that stands out most against it, and then decide on
 * a decoration. Adjusting a colour until it is readable is a separate path, which changes
 * lightness in OKLCH and keeps the original alpha.
 */
#include "palette/contrast.hpp"

#include <cmath>

#include "palette/oklab.hpp"
#include "util/float_math.hpp"

namespace brisklume {
namespace {

// Lightness steps of the contrast scan (0 to 256 inclusive) and halvings of its refinement.
constexpr int kLightnessSteps = 256;
constexpr int kLightnessRefinements = 10;

// The casts keep the low byte of each shift, so alpha is ignored. The weights add up to 1, which
// puts white at 1 and black at 0.
double luminance(std::uint32_t color) {
  return 0.2126 * srgb_to_linear(static_cast<std::uint8_t>(color >> 16)) +
         0.7152 * srgb_to_linear(static_cast<std::uint8_t>(color >> 8)) +
         0.0722 * srgb_to_linear(static_cast<std::uint8_t>(color));
}

// The order of the arguments does not matter. Equal luminances give 1; white on black gives 1.05 /
// 0.05 = 21.
double contrast_ratio(double a, double b) {
  return (nan_max(a, b) + 0.05) / (nan_min(a, b) + 0.05);
}

// The pickers read the first candidate without a check, so an empty list has to be replaced before
// they do.
std::span<const std::uint32_t> or_defaults(std::span<const std::uint32_t> candidates) {
  return candidates.empty() ? std::span<const std::uint32_t>(kDefaultCandidates) : candidates;
}

// Resolves references for the colour choices: no ramps, alpha forced to 255.
class ColorResolver {
 public:
  // Keeps the custom colours as a span without copying them, so they must outlive the resolver.
  ColorResolver(ToneTableView table, std::span<const std::uint32_t> custom_colors)
      : table_(table), custom_(custom_colors) {}

  std::uint32_t operator()(ColorRef ref) const {
    return resolve_color_ref(ref, table_, custom_, {}) | kOpaque;
  }

  // The resolved list, or the default candidates when it is empty.
  std::vector<std::uint32_t> candidates(std::span<const ColorRef> refs) const {
    std::vector<std::uint32_t> out;
    for (ColorRef ref : refs) out.push_back((*this)(ref));
    if (out.empty()) out.assign(std::begin(kDefaultCandidates), std::end(kDefaultCandidates));
    return out;
  }

 private:
  ToneTableView table_;
  std::span<const std::uint32_t> custom_;
};

// Lower is better, and a contrast exactly on a threshold belongs to the better class.
std::uint32_t readability_class(double contrast) {
  if (contrast >= kContrastReadable) return 0;
  if (contrast >= kContrastLegible) return 1;
  return 2;
}

}  // namespace

std::vector<double> relative_luminances(std::span<const std::uint32_t> colors) {
  std::vector<double> out;
  out.reserve(colors.size());
  for (std::uint32_t color : colors) out.push_back(luminance(color));
  return out;
}

double min_contrast(std::uint32_t color, std::span<const std::uint32_t> backgrounds) {
  const double own = luminance(color);
  // With no backgrounds this starting value is returned, so an unknown backdrop counts as the
  // highest contrast.
  double lowest = kContrastMax;
  for (std::uint32_t background : backgrounds) {
    lowest = nan_min(lowest, contrast_ratio(own, luminance(background)));
  }
  return lowest;
}

std::uint32_t max_contrast_color(std::uint32_t color, std::span<const std::uint32_t> candidates) {
  candidates = or_defaults(candidates);
  const double own = luminance(color);
  std::uint32_t best = candidates[0];
  double best_ratio = contrast_ratio(own, luminance(best));
  for (std::uint32_t candidate : candidates.subspan(1)) {
    const double ratio = contrast_ratio(own, luminance(candidate));
    // Strictly greater, so on a tie the earlier candidate wins and the list order acts as a
    // preference.
    if (ratio > best_ratio) {
      best = candidate;
      best_ratio = ratio;
    }
  }
  return best;
}

ContrastPick best_contrast_color(std::span<const std::uint32_t> candidates,
                                 std::span<const std::uint32_t> backgrounds) {
  candidates = or_defaults(candidates);
  // Ranks by worst case. Over black and white backgrounds, white scores min(21, 1) = 1, while a
  // grey of luminance 0.18 scores min(4.6, 4.57) and wins. With no backgrounds all candidates tie
  // and the first is taken.
  ContrastPick best{candidates[0], min_contrast(candidates[0], backgrounds)};
  for (std::uint32_t candidate : candidates.subspan(1)) {
    const double contrast = min_contrast(candidate, backgrounds);
    if (contrast > best.contrast) best = {candidate, contrast};
  }
  return best;
}

std::uint32_t ensure_contrast(std::uint32_t color, std::span<const std::uint32_t> backgrounds) {
  if (backgrounds.empty()) return color;
  const double start = min_contrast(color, backgrounds);
  if (start >= kContrastReadable) return color;

  // Hue and chroma stay fixed from here on; only lightness is varied.
  const Oklch own = oklab_to_oklch(argb_to_oklab(color | kOpaque));
  const auto at_lightness = [&](double l) { return oklch_to_argb({l, own.c, own.h}, 0xFF); };

  std::optional<double> pass_lightness;
  double pass_distance = 0.0;
  std::uint32_t pass_color = 0;
  // The failing side starts as the colour itself at distance 0, so a step replaces it only with
  // strictly higher contrast. If no step does better, the colour comes back unchanged.
  std::uint32_t fail_color = color;
  double fail_contrast = start;
  double fail_distance = 0.0;
  // Scans the whole range because a passing lightness may lie on either side of the colour's own,
  // and the nearer one is wanted.
  for (int j = 0; j <= kLightnessSteps; ++j) {
    const double l = j / static_cast<double>(kLightnessSteps);
    const std::uint32_t candidate = at_lightness(l);
    const double contrast = min_contrast(candidate, backgrounds);
    const double distance = std::fabs(l - own.l);
    if (contrast >= kContrastReadable) {
      // On equal distance the darker step stays, since the scan runs upwards.
      if (!pass_lightness || distance < pass_distance) {
        pass_lightness = l;
        pass_distance = distance;
        pass_color = candidate;
      }
    } else if (contrast > fail_contrast ||
               (contrast == fail_contrast && distance < fail_distance)) {
      fail_color = candidate;
      fail_contrast = contrast;
      fail_distance = distance;
    }
  }
  // No step is readable: returns the best contrast found, with the original alpha.
  if (!pass_lightness) return (color & kOpaque) | (fail_color & 0x00FFFFFFu);

  // Bisect from the passing step towards the colour's own lightness, within one step.
  constexpr double kStep = 1.0 / kLightnessSteps;
  double v = *pass_lightness;
  // Limits the search to one scan step. With a passing step at 0.75 and an own lightness of 0.5, r
  // is 0.74609375, the neighbouring step, which failed or it would have been chosen as nearer.
  double r = clamp_nan(own.l, v - kStep, v + kStep);
  // v is the passing side throughout, and pass_color changes only along with it, so the result
  // still passes. Ten halvings shrink an interval of at most 1/256 to at most 1/262144.
  for (int i = 0; i < kLightnessRefinements; ++i) {
    const double s = (v + r) / 2.0;
    const std::uint32_t candidate = at_lightness(s);
    if (min_contrast(candidate, backgrounds) >= kContrastReadable) {
      v = s;
      pass_color = candidate;
    } else {
      r = s;
    }
  }
  return (color & kOpaque) | (pass_color & 0x00FFFFFFu);
}

TextColorChoice choose_text_colors(const TextColorSettings& text, ToneTableView table,
                                   std::span<const std::uint32_t> custom_colors,
                                   std::span<const std::uint32_t> backgrounds,
                                   bool has_external_color, std::uint32_t external_color) {
  const ColorResolver resolve(table, custom_colors);
  std::vector<std::uint32_t> backdrop(backgrounds.begin(), backgrounds.end());
  // Hint colours are added to the measured backgrounds, so the text has to stand out from both.
  for (ColorRef ref : text.backdrop_hint) backdrop.push_back(resolve(ref));
  const std::vector<std::uint32_t> candidates = resolve.candidates(text.candidates);

  TextColorChoice choice;
  // White is assumed for measuring when no colour is set. In that case, and with an external
  // colour, text_color is left unset.
  std::uint32_t shown = 0xFFFFFFFFu;
  double contrast = 0.0;
  if (has_external_color) {
    shown = external_color | kOpaque;
    contrast = min_contrast(shown, backdrop);
  } else if (text.color.kind == 1) {
    const ContrastPick pick = best_contrast_color(candidates, backdrop);
    shown = pick.color;
    contrast = pick.contrast;
    choice.text_color = shown;
  } else if (text.color.kind == 2) {
    shown = resolve(text.color.color);
    contrast = min_contrast(shown, backdrop);
    choice.text_color = shown;
  } else {
    contrast = min_contrast(shown, backdrop);
  }
  // Chosen for contrast with the text itself, not with the backdrop, since it is drawn next to the
  // letters.
  const std::uint32_t partner = max_contrast_color(shown, candidates) | kOpaque;
  choice.readability = readability_class(contrast);

  // A fixed outline applies whatever the contrast. Both outline branches return early, so an
  // outline and a shadow colour are never set together.
  if (text.outline.kind == 2) {
    choice.outline_color = resolve(text.outline.color);
    choice.shadow_use = shadow_remove;
    return choice;
  }
  // An automatic outline appears below the legible threshold, or below the readable one when no
  // shadow is set. Between the two with a shadow set, control falls through to the shadow.
  if (text.outline.kind == 1 &&
      (contrast < kContrastLegible || (contrast < kContrastReadable && text.shadow.kind == 0))) {
    choice.outline_color = partner;
    choice.shadow_use = shadow_remove;
    return choice;
  }
  if (text.shadow.kind == 2) {
    choice.shadow_color = resolve(text.shadow.color);
    choice.shadow_use = shadow_always;
  } else if (text.shadow.kind == 1) {
    choice.shadow_color = partner;
    choice.shadow_use = contrast >= kContrastReadable ? shadow_with_drop : shadow_always;
  }
  return choice;
}

AccentColorChoice choose_accent_colors(const BadgeColorSettings& badge, ToneTableView table,
                                       std::span<const std::uint32_t> custom_colors,
                                       std::span<const std::uint32_t> backgrounds) {
  const ColorResolver resolve(table, custom_colors);
  AccentColorChoice choice;
  // The default tint serves only for measuring; choice.tint stays unset unless the badge names
  // one.
  std::uint32_t tint = kDefaultBadgeTint;
  if (badge.tint) {
    tint = resolve(*badge.tint);
    choice.tint = tint;
  }
  const std::vector<std::uint32_t> candidates = resolve.candidates(badge.candidates);
  const std::uint32_t partner = max_contrast_color(tint, candidates) | kOpaque;
  const double contrast = min_contrast(tint, backgrounds);
  const std::uint32_t decoration =
      badge.decoration_color ? resolve(*badge.decoration_color) : partner;

  if (badge.decoration == 3) {
    choice.decoration_kind = decoration_outline;
    choice.decoration_color = decoration;
  } else if (contrast < kContrastLegible) {
    choice.decoration_kind = decoration_outline;
    choice.decoration_color = partner;
  } else if (badge.decoration == 2) {
    choice.decoration_kind = decoration_shadow;
    choice.decoration_color = decoration;
  } else if (badge.decoration == 1 && contrast < kContrastReadable) {
    choice.decoration_kind = decoration_shadow;
    choice.decoration_color = partner;
  }
  return choice;
}

}  // namespace brisklume
