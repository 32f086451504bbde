package org.corvinel.brisklume;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;

import java.awt.image.BufferedImage;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.List;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import java.util.zip.ZipEntry;
import java.util.zip.ZipOutputStream;
import javax.imageio.ImageIO;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;

class CosmeticAssetTest {
  // The folder of a complete item bundle: geometry, animation, controllers, an indexed PNG,
  // palettes, particles, a trail image and an Ogg sound.
  private static final Path ITEM =
      Path.of(System.getProperty("brisklume.testData"), "asset", "full", "item");
  static final String ITEM_CAPABILITIES =
      "controllers\neffects\nparticles\ntrails\nsounds\nreactions\npalettes\ncustom_colors\n";

  private long handle;

  @AfterEach
  void freeTheHandle() {
    CosmeticAsset.nFree(handle);
  }

  /** The item folder zipped the way a creator's tool would. */
  static byte[] itemBundle() {
    return zippedFolder(ITEM);
  }

  /** The folder of one of the complete bundles ("item", "pet", "emote"), zipped. */
  static byte[] fullBundle(String kind) {
    return zippedFolder(ITEM.resolveSibling(kind));
  }

  private static byte[] zippedFolder(Path folder) {
    ByteArrayOutputStream bytes = new ByteArrayOutputStream();
    try (Stream<Path> walk = Files.walk(folder);
        ZipOutputStream zip = new ZipOutputStream(bytes)) {
      List<Path> files = walk.filter(Files::isRegularFile).sorted().collect(Collectors.toList());
      for (Path file : files) {
        zip.putNextEntry(new ZipEntry(folder.relativize(file).toString().replace('\\', '/')));
        zip.write(Files.readAllBytes(file));
        zip.closeEntry();
      }
    } catch (IOException e) {
      throw new UncheckedIOException(e);
    }
    return bytes.toByteArray();
  }

  /**
   * Parses the item bundle, loads it into each of the renderer's slots and plays them (the item's
   * controllers keep state for a wearer only while its slot plays).
   */
  static void loadPlayingItem(long renderer, int... slots) {
    long asset = CosmeticAsset.nParse(itemBundle(), 1, 5L, ITEM_CAPABILITIES);
    try {
      for (int slot : slots) {
        assertEquals(0, Renderer.nLoadAsset(renderer, slot, asset), Renderer.nError(renderer));
        Renderer.nPlay(renderer, slot, 0.0);
      }
    } finally {
      CosmeticAsset.nFree(asset);
    }
  }

  static void assertRefused(
      Class<? extends Throwable> type, String message, Executable call) {
    assertEquals(message, assertThrows(type, call).getMessage());
  }

  @Test
  void parsesTheItemAndReadsItsTexturesSoundsAndEffectImages() throws IOException {
    handle = CosmeticAsset.nParse(itemBundle(), 1, 99L, ITEM_CAPABILITIES);
    assertNotEquals(0L, handle);
    assertEquals(0, CosmeticAsset.nStatus(handle));

    assertEquals(1, CosmeticAsset.nTextureCount(handle));
    int[] info = new int[3];
    assertEquals(4 * 32 * 16, CosmeticAsset.nTextureInfo(handle, 0, info));
    assertArrayEquals(new int[] {32, 16, 1}, info);
    assertEquals(4 * 32 * 16, CosmeticAsset.nTextureInfo(handle, 0, null));

    assertEquals(2, CosmeticAsset.nSoundCount(handle));
    assertArrayEquals(
        Files.readAllBytes(ITEM.resolve("sounds/jingle.ogg")), CosmeticAsset.nSound(handle, 0));
    assertEquals(0, CosmeticAsset.nSound(handle, 1).length);

    // The particle's image, then the trail's, as the PNG files hold them.
    String[] images = {"textures/particle/snowflake.png", "textures/frost_trail.png"};
    assertEquals(images.length, CosmeticAsset.nEffectTextureCount(handle));
    for (int i = 0; i < images.length; i++) {
      BufferedImage image = ImageIO.read(ITEM.resolve(images[i]).toFile());
      int[] sides = new int[3];
      int length = CosmeticAsset.nEffectTextureInfo(handle, i, sides);
      assertArrayEquals(new int[] {image.getWidth(), image.getHeight(), 0}, sides);
      assertEquals(length, CosmeticAsset.nEffectTexture(handle, i, null));
      byte[] rgba = new byte[length + 2];
      assertEquals(length, CosmeticAsset.nEffectTexture(handle, i, rgba));
      assertArrayEquals(rgbaOf(image), Arrays.copyOf(rgba, length), images[i]);
    }
  }

  /** The image's pixels as RGBA bytes, rows top to bottom. */
  private static byte[] rgbaOf(BufferedImage image) {
    int width = image.getWidth();
    int height = image.getHeight();
    byte[] rgba = new byte[4 * width * height];
    for (int y = 0; y < height; y++) {
      for (int x = 0; x < width; x++) {
        int argb = image.getRGB(x, y);
        int at = 4 * (y * width + x);
        rgba[at] = (byte) (argb >> 16);
        rgba[at + 1] = (byte) (argb >> 8);
        rgba[at + 2] = (byte) argb;
        rgba[at + 3] = (byte) (argb >>> 24);
      }
    }
    return rgba;
  }

  @Test
  void refusesBadCallsWithTheirMessages() {
    byte[] bundle = itemBundle();
    assertRefused(IllegalArgumentException.class, "no mode 2",
        () -> CosmeticAsset.nParse(bundle, 2, 0L, ITEM_CAPABILITIES));
    assertRefused(IllegalArgumentException.class, "no mode -1",
        () -> CosmeticAsset.nParse(bundle, -1, 0L, ITEM_CAPABILITIES));
    assertRefused(IllegalArgumentException.class, "could not read the bundle bytes",
        () -> CosmeticAsset.nParse(null, 0, 0L, ITEM_CAPABILITIES));

    handle = CosmeticAsset.nParse(bundle, 0, 0L, ITEM_CAPABILITIES);
    assertRefused(IllegalArgumentException.class, "no texture -1, the bundle has 1",
        () -> CosmeticAsset.nTextureInfo(handle, -1, null));
    assertRefused(IllegalArgumentException.class, "info holds 2 ints, not 3",
        () -> CosmeticAsset.nTextureInfo(handle, 0, new int[2]));
    assertRefused(IllegalArgumentException.class, "no sound 2, the bundle has 2",
        () -> CosmeticAsset.nSound(handle, 2));
    assertRefused(IllegalArgumentException.class, "no effect texture 2, the bundle has 2",
        () -> CosmeticAsset.nEffectTextureInfo(handle, 2, null));
    int length = CosmeticAsset.nEffectTexture(handle, 0, null);
    assertRefused(IllegalArgumentException.class,
        "rgba holds " + (length - 1) + " bytes, the texture needs " + length,
        () -> CosmeticAsset.nEffectTexture(handle, 0, new byte[length - 1]));
  }

  @Test
  void withoutCapabilitiesTheItemIsSkippedAndHasNoBundle() {
    // The default list lacks "controllers", which the item requires.
    handle = CosmeticAsset.nParse(itemBundle(), 0, 0L, null);
    assertEquals(2, CosmeticAsset.nStatus(handle));
    assertRefused(IllegalArgumentException.class, "the bundle did not load: it is skipped",
        () -> CosmeticAsset.nTextureCount(handle));
    assertRefused(IllegalArgumentException.class, "the bundle did not load: it is skipped",
        () -> CosmeticAsset.nSound(handle, 0));
  }

  @Test
  void aRendererKeepsTheBundleAfterTheHandleIsFreed() throws IOException {
    long renderer = Renderer.nCreate();
    try {
      byte[] bundle = itemBundle();
      handle = CosmeticAsset.nParse(bundle, 0, 0L, ITEM_CAPABILITIES);
      assertEquals(0, Renderer.nLoadAsset(renderer, 0, handle));
      CosmeticAsset.nFree(handle);
      handle = CosmeticAsset.nParse(bundle, 0, 0L, ITEM_CAPABILITIES);
      assertEquals(0, Renderer.nLoadEmote(renderer, 1, 0, handle));
      CosmeticAsset.nFree(handle);
      handle = 0L;

      // The slots hold the bundle on their own: the renderer goes on loading.
      Renderer.nLoadPlayer(renderer, 2, true);
      assertEquals(5, Renderer.nLoadCape(renderer, 3, 64, 32, 64, 160, "cape.120ms.sheet"));
      assertEquals(1, Renderer.nLoadElytra(renderer, 4, 64, 32, 0, 0, null));
      String geometry =
          Files.readString(ITEM.resolve("models/frost_scarf.geo.json"));
      assertEquals(0, Renderer.nLoadCosmetic(renderer, 5, geometry, "shoulder", null, 0, 0));
      String animation = Files.readString(ITEM.resolve("animations/frost_scarf.animation.json"));
      assertEquals(0, Renderer.nLoadAnimation(renderer, 6, animation));
      byte[] controllers = Files.readAllBytes(
          ITEM.resolve("animation_controllers/frost_scarf.animation_controllers.json"));
      assertEquals(0, Renderer.nLoadControllers(renderer, 7, animation, "scarf.json", controllers,
          new int[] {controllers.length}, "controller.animation.frost_scarf\n"));
      assertEquals("", Renderer.nError(renderer));
    } finally {
      Renderer.nFree(renderer);
    }
  }

  @Test
  void loadingRefusesBadArgumentsWithoutThrowing() {
    long renderer = Renderer.nCreate();
    try {
      assertEquals(-1, Renderer.nLoadAsset(renderer, 300, 0L));
      assertEquals("the asset handle is null", Renderer.nError(renderer));
      assertEquals(-1, Renderer.nLoadEmote(renderer, 300, -1, 0L));
      assertEquals("the asset handle is null", Renderer.nError(renderer));

      handle = CosmeticAsset.nParse(itemBundle(), 0, 0L, null);  // skipped: lacks controllers
      assertEquals(-1, Renderer.nLoadAsset(renderer, 300, handle));
      assertEquals("no slot 300, the last is 255", Renderer.nError(renderer));
      assertEquals(-1, Renderer.nLoadEmote(renderer, 1, 2, handle));
      assertEquals("the bundle did not load: it is skipped", Renderer.nError(renderer));

      String animation = "{\"format_version\":\"1.8.0\",\"animations\":{}}";
      assertEquals(-1, Renderer.nLoadControllers(renderer, 0, animation, "a", null, new int[] {0}, ""));
      assertEquals("could not read the controller files", Renderer.nError(renderer));
      assertEquals(-1, Renderer.nLoadControllers(renderer, 0, animation, "a", new byte[0], null, ""));
      assertEquals("could not read the controller file sizes", Renderer.nError(renderer));
      assertEquals(-1,
          Renderer.nLoadControllers(renderer, 0, animation, "a\nb", new byte[2], new int[] {3, -1}, ""));
      assertEquals("controller file sizes must not be negative", Renderer.nError(renderer));
      assertEquals(-1,
          Renderer.nLoadControllers(renderer, 0, animation, "a.json\nb.json\n", new byte[2],
              new int[] {1, 1}, null));
      assertEquals("3 controller file names for 2 files", Renderer.nError(renderer));
      assertEquals(-1, Renderer.nLoadCosmetic(renderer, 0, null, "Hat", null, 0, 0));
      assertEquals("unknown body slot `Hat`", Renderer.nError(renderer));
      Renderer.nLoadPlayer(renderer, 256, false);
      assertEquals("no slot 256, the last is 255", Renderer.nError(renderer));
    } finally {
      Renderer.nFree(renderer);
    }
  }

  @Test
  void freeingTheNullHandleDoesNothing() {
    CosmeticAsset.nFree(0L);
    CosmeticAsset.nFree(0L);
  }
}
