// Compiles every test material's sksl shader with Skia's own SkSL compiler (RuntimeEffect.Make
// of canvaskit-wasm, a test-only tool that scripts/install-deps.sh installs) and renders it in
// every scene into an 8-bit premultiplied surface, as a host's Skia canvas would draw it; each
// pixel is compared with the CPU evaluator's, premultiplied the same way, within one step per
// channel. Materials with node kinds that sksl cannot express (the dialect issues list them) are
// not compiled; materials that read screen positions are rendered but not compared.
//
// Usage: node render_canvaskit.cjs <material_sksl_dump> <canvaskit-wasm folder>
// Exits 77 (skipped) when canvaskit-wasm is not installed, or 1 when the environment variable CI
// is "true": CI must run the check.
'use strict';

const childProcess = require('child_process');
const fs = require('fs');
const path = require('path');

// The version scripts/install-deps.sh installs.
const kCanvasKitVersion = '0.42.0';
// Steps a channel may be off, where one step is not enough for a reason of Skia's own. Its CPU
// pipeline approximates atan with an absolute error near 1.5e-4 (atan2(0, 0.9) gives -0.000148);
// vector_math takes the polar angle of such an angle pair, near the branch at pi where a tiny
// change of y moves the angle by y / x, and the fraction of its square: up to 9 steps of red.
const kStepsAllowed = new Map([['vector_math', 12]]);

function notRun(message) {
  console.log(message + ': sksl check not run');
  process.exit(process.env.CI === 'true' ? 1 : 77);
}

function installedVersion(folder) {
  try {
    return JSON.parse(fs.readFileSync(path.join(folder, 'package.json'), 'utf8')).version;
  } catch (error) {
    return null;
  }
}

// The uniform floats in the order the effect lays them out, from the named values of the dump;
// canvaskit takes integer uniforms as float values too.
function layUniforms(effect, given) {
  const byName = new Map(given.map((uniform) => [uniform.name, uniform.values]));
  const floats = new Float32Array(effect.getUniformFloatCount());
  const count = effect.getUniformCount();
  for (let i = 0; i < count; ++i) {
    const name = effect.getUniformName(i);
    const slot = effect.getUniform(i).slot;
    const end = i + 1 < count ? effect.getUniform(i + 1).slot : floats.length;
    const values = byName.get(name);
    if (values === undefined) throw new Error(`the shader declares ${name}, which has no values`);
    if (values.length !== end - slot) {
      throw new Error(`${name} takes ${end - slot} floats, the words give ${values.length}`);
    }
    floats.set(values, slot);
  }
  return floats;
}

function makeChildren(CK, children) {
  return children.map((child) => {
    const image = CK.MakeImage(
        {
          width: child.width,
          height: child.height,
          colorType: CK.ColorType.RGBA_8888,
          alphaType: CK.AlphaType.Unpremul,
          colorSpace: CK.ColorSpace.SRGB,
        },
        Uint8Array.from(child.rgba), 4 * child.width);
    const shader = image.makeShaderOptions(
        CK.TileMode.Clamp, CK.TileMode.Clamp, CK.FilterMode.Nearest, CK.MipmapMode.None);
    image.delete();
    return shader;
  });
}

// The area drawn with the shader onto a cleared surface; the surface's premultiplied RGBA bytes.
function render(CK, effect, children, scene, width, height) {
  const surface = CK.MakeSurface(width, height);
  const canvas = surface.getCanvas();
  canvas.clear(CK.TRANSPARENT);
  const shader = effect.makeShaderWithChildren(layUniforms(effect, scene.uniforms), children);
  const paint = new CK.Paint();
  paint.setShader(shader);
  paint.setBlendMode(CK.BlendMode.Src);
  // Pixel centres land on the area's positions, as a quad over the area passes them.
  const [x0, y0, x1, y1] = scene.area;
  canvas.translate(-x0, -y0);
  canvas.drawRect(CK.LTRBRect(x0, y0, x1, y1), paint);
  const image = surface.makeImageSnapshot();
  const rgba = image.readPixels(0, 0, {
    width,
    height,
    colorType: CK.ColorType.RGBA_8888,
    alphaType: CK.AlphaType.Premul,
    colorSpace: CK.ColorSpace.SRGB,
  });
  image.delete();
  paint.delete();
  shader.delete();
  surface.delete();
  return rgba;
}

// How the surface's bytes differ from the CPU's colours premultiplied: null when every channel is
// within `allowed` steps, else the number of channels beyond and the worst of them.
function difference(rgba, pixels, width, allowed) {
  let worst = allowed;
  let count = 0;
  let where = '';
  for (let i = 0; i < pixels.length; ++i) {
    const word = pixels[i];
    const alpha = (word >>> 24) & 255;
    const expected = [(word >>> 16) & 255, (word >>> 8) & 255, word & 255].map(
        (channel) => Math.round((channel * alpha) / 255));
    expected.push(alpha);
    for (let c = 0; c < 4; ++c) {
      const step = Math.abs(rgba[4 * i + c] - expected[c]);
      if (step <= allowed) continue;
      ++count;
      if (step > worst) {
        worst = step;
        where = `pixel (${i % width}, ${Math.floor(i / width)}) channel ${c}: ` +
            `Skia ${rgba[4 * i + c]}, CPU ${expected[c]} (premultiplied)`;
      }
    }
  }
  return count === 0 ? null :
                       `${count} channels more than ${allowed} steps off, the worst ${where}`;
}

async function main() {
  if (process.argv.length !== 4) {
    console.error('usage: render_canvaskit.cjs <material_sksl_dump> <canvaskit-wasm folder>');
    process.exit(2);
  }
  const dump = path.resolve(process.argv[2]);
  const folder = path.resolve(process.argv[3]);
  if (installedVersion(folder) !== kCanvasKitVersion) {
    notRun(`canvaskit-wasm ${kCanvasKitVersion} not found in ${folder} ` +
           '(scripts/install-deps.sh installs it)');
  }
  const CanvasKitInit = require(path.join(folder, 'bin', 'canvaskit.js'));
  const CK = await CanvasKitInit({locateFile: (file) => path.join(folder, 'bin', file)});
  const data = JSON.parse(childProcess.execFileSync(dump, {maxBuffer: 1 << 28}));
  let renders = 0;
  let failures = 0;
  let inexpressible = 0;
  for (const material of data.materials) {
    if (!material.expressible) {
      ++inexpressible;
      continue;
    }
    let error = '';
    const effect = CK.RuntimeEffect.Make(material.shader, (message) => {
      error += message;
    });
    if (effect === null) {
      ++failures;
      console.log(`${material.name}: RuntimeEffect.Make failed\n${error}`);
      continue;
    }
    const children = makeChildren(CK, material.children);
    for (const scene of material.scenes) {
      ++renders;
      let problem = null;
      try {
        const rgba = render(CK, effect, children, scene, data.width, data.height);
        if (material.compared) {
          const allowed = kStepsAllowed.get(material.name) ?? 1;
          problem = difference(rgba, scene.pixels, data.width, allowed);
        }
      } catch (caught) {
        problem = caught.message;
      }
      if (problem !== null) {
        ++failures;
        console.log(`${material.name}, scene ${scene.name}: ${problem}`);
      }
    }
    children.forEach((child) => child.delete());
    effect.delete();
  }
  console.log(`${renders} renders, ${failures} failed, ` +
              `${inexpressible} materials not expressible in sksl`);
  process.exit(failures === 0 ? 0 : 1);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
