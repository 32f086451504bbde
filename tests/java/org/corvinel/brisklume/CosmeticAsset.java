package org.corvinel.brisklume;

/** Natives of a parsed cosmetic bundle, as the host program declares them. */
final class CosmeticAsset {
  static { System.loadLibrary("brisklume_ffi"); }

  private CosmeticAsset() {}

  static native long nParse(byte[] bundle, int mode, long identity, String capabilities);

  static native int nStatus(long handle);

  static native void nFree(long handle);

  static native int nTextureCount(long handle);

  static native int nTextureInfo(long handle, int index, int[] info);

  static native int nSoundCount(long handle);

  static native byte[] nSound(long handle, int index);

  static native int nEffectTextureCount(long handle);

  static native int nEffectTextureInfo(long handle, int index, int[] info);

  static native int nEffectTexture(long handle, int index, byte[] rgba);

  static native String nMetaJson(long handle);

  static native String nAnalyzeJson(long handle);

  static native String nIssuesJson(long handle);

  static native long nTextureKey(
      long handle, int texture, int colorway, int[] customSlots, int[] customRgb);

  static native int nResolveTexture(
      long handle, int texture, int colorway, int[] customSlots, int[] customRgb, int[] size,
      byte[] rgba);
}
