package org.corvinel.brisklume;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.charset.StandardCharsets;
import java.util.Arrays;
import java.util.zip.ZipEntry;
import java.util.zip.ZipOutputStream;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Test;

/** The reports, texture keys, painted textures and bundle parts through the Java natives. */
class CosmeticReportsTest {
  private static final String ITEM_CAPABILITIES =
      "controllers\neffects\nparticles\ntrails\nsounds\nreactions\npalettes\ncustom_colors\n";

  private long handle;

  @AfterEach
  void freeTheHandle() {
    CosmeticAsset.nFree(handle);
  }

  /** A zip archive of one manifest.json with the given text. */
  private static byte[] manifestBundle(String manifest) {
    ByteArrayOutputStream bytes = new ByteArrayOutputStream();
    try (ZipOutputStream zip = new ZipOutputStream(bytes)) {
      zip.putNextEntry(new ZipEntry("manifest.json"));
      zip.write(manifest.getBytes(StandardCharsets.UTF_8));
      zip.closeEntry();
    } catch (IOException e) {
      throw new UncheckedIOException(e);
    }
    return bytes.toByteArray();
  }

  private long parseItem() {
    handle = CosmeticAsset.nParse(CosmeticAssetTest.itemBundle(), 1, -1L, ITEM_CAPABILITIES);
    assertEquals(0, CosmeticAsset.nStatus(handle));
    return handle;
  }

  @Test
  void describesAnalysesAndExplainsTheItem() {
    parseItem();
    String meta = CosmeticAsset.nMetaJson(handle);
    assertTrue(meta.startsWith("{\"id\":\"frost_scarf\",\"identity\":\"18446744073709551615\","
        + "\"kind\":\"item\","), meta);
    int[] info = new int[3];
    CosmeticAsset.nTextureInfo(handle, 0, info);
    assertTrue(meta.contains("\"textures\":[{\"name\":\"frost_scarf\",\"width\":" + info[0]
        + ",\"height\":" + info[1] + ",\"indexed\":true}]"), meta);
    String analysis = CosmeticAsset.nAnalyzeJson(handle);
    assertTrue(analysis.startsWith("{\"requires\":[\"controllers\","), analysis);
    assertTrue(analysis.endsWith(",\"texture_bytes\":" + (5 * info[0] * info[1]) + "}"), analysis);
    String issues = CosmeticAsset.nIssuesJson(handle);
    assertTrue(issues.startsWith("{\"status\":\"asset\",\"skip\":null,\"legacy\":null,\"issues\":["),
        issues);
  }

  @Test
  void aSkippedBundleExplainsItselfButHasNothingToDescribe() {
    handle = CosmeticAsset.nParse(
        manifestBundle("{\"format\":2,\"kind\":\"effect\",\"id\":\"spark\"}"), 0, 0L, null);
    assertEquals(2, CosmeticAsset.nStatus(handle));
    CosmeticAssetTest.assertRefused(IllegalArgumentException.class, "the bundle did not load: it is skipped",
        () -> CosmeticAsset.nMetaJson(handle));
    CosmeticAssetTest.assertRefused(IllegalArgumentException.class, "the bundle did not load: it is skipped",
        () -> CosmeticAsset.nAnalyzeJson(handle));
    assertEquals("{\"status\":\"skipped\",\"skip\":{\"format\":2},\"legacy\":null,\"issues\":[]}",
        CosmeticAsset.nIssuesJson(handle));
  }

  @Test
  void textureKeysIgnorePairOrderAndEarlierPairs() {
    parseItem();
    long plain = CosmeticAsset.nTextureKey(handle, 0, -1, null, null);
    assertEquals(plain, CosmeticAsset.nTextureKey(handle, 0, -1, new int[0], new int[0]));
    assertNotEquals(plain, CosmeticAsset.nTextureKey(handle, 0, 0, null, null));
    long pair = CosmeticAsset.nTextureKey(handle, 0, 0, new int[] {0, 1}, new int[] {0xFF4000, 7});
    assertEquals(pair,
        CosmeticAsset.nTextureKey(handle, 0, 0, new int[] {1, 0, 0}, new int[] {7, 5, 0xFF4000}));
    assertEquals(pair,
        CosmeticAsset.nTextureKey(handle, 0, 0, new int[] {0, 1}, new int[] {0xAAFF4000, 7}));
  }

  @Test
  void badTextureRequestsThrowWithTheirMessages() {
    parseItem();
    CosmeticAssetTest.assertRefused(IllegalArgumentException.class, "no colorway 1, the bundle has 1",
        () -> CosmeticAsset.nTextureKey(handle, 0, 1, null, null));
    CosmeticAssetTest.assertRefused(IllegalArgumentException.class, "no colorway -2, the bundle has 1",
        () -> CosmeticAsset.nResolveTexture(handle, 0, -2, null, null, null, null));
    CosmeticAssetTest.assertRefused(IllegalArgumentException.class, "2 custom slots for 1 colors",
        () -> CosmeticAsset.nTextureKey(handle, 0, 0, new int[] {0, 1}, new int[] {1}));
    CosmeticAssetTest.assertRefused(IllegalArgumentException.class, "no palette slot 256",
        () -> CosmeticAsset.nTextureKey(handle, 0, 0, new int[] {256}, new int[] {1}));
    CosmeticAssetTest.assertRefused(IllegalArgumentException.class, "no palette slot -1",
        () -> CosmeticAsset.nTextureKey(handle, 0, 0, new int[] {-1}, new int[] {1}));
    CosmeticAssetTest.assertRefused(IllegalArgumentException.class, "no palette slot -1",
        () -> CosmeticAsset.nResolveTexture(handle, 0, 0, new int[] {-1}, new int[] {1}, null,
            null));
    CosmeticAssetTest.assertRefused(IllegalArgumentException.class, "no texture -1, the bundle has 1",
        () -> CosmeticAsset.nTextureKey(handle, -1, 0, null, null));
    int[] size = {-5, -5};
    CosmeticAssetTest.assertRefused(IllegalArgumentException.class, "rgba holds 10 bytes, the texture needs 2048",
        () -> CosmeticAsset.nResolveTexture(handle, 0, 0, null, null, size, new byte[10]));
    assertArrayEquals(new int[] {-5, -5}, size);
  }

  @Test
  void resolvesTheItemTextureIntoTheCallersArrays() {
    parseItem();
    int[] size = new int[2];
    assertEquals(2048, CosmeticAsset.nResolveTexture(handle, 0, 0, null, null, size, null));
    assertArrayEquals(new int[] {32, 16}, size);
    byte[] own = new byte[2048];
    byte[] icy = new byte[2048];
    byte[] custom = new byte[2049];
    custom[2048] = 42;
    assertEquals(2048, CosmeticAsset.nResolveTexture(handle, 0, -1, null, null, null, own));
    assertEquals(2048, CosmeticAsset.nResolveTexture(handle, 0, 0, null, null, size, icy));
    assertEquals(2048, CosmeticAsset.nResolveTexture(
        handle, 0, 0, new int[] {0}, new int[] {0xFF4000}, size, custom));
    assertFalse(Arrays.equals(own, icy));
    assertFalse(Arrays.equals(icy, Arrays.copyOf(custom, 2048)));
    assertEquals(42, custom[2048]);
  }

  @Test
  void bundlePartsComeFromTheNameLines() {
    String names = "textures/skin.png\nmodel.geo.json";
    assertEquals(1, Renderer.nBundlePart(names, 0));
    assertEquals(0, Renderer.nBundlePart(names, 2));
    assertEquals(-1, Renderer.nBundlePart(names, 7));
    assertEquals(-1, Renderer.nBundlePart(null, 0));
    String controllers = "animation_controllers/b.json\nmodel.geo.json\n"
        + "walk.animation_controllers.json\nanimation_controllers/a.json\n";
    assertArrayEquals(new int[] {3, 0, 2}, Renderer.nBundleControllers(controllers));
    assertArrayEquals(new int[0], Renderer.nBundleControllers(null));
  }
}
