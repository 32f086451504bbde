package org.corvinel.brisklume;

/** Natives of a cosmetic renderer, as the host program declares them. */
final class Renderer {
  static { System.loadLibrary("brisklume_ffi"); }

  private Renderer() {}

  static native long nCreate();

  static native int nBundlePart(String names, int part);

  static native int[] nBundleControllers(String names);

  static native void nFree(long handle);

  static native String nError(long handle);

  static native int nLoadAsset(long handle, int slot, long asset);

  static native int nLoadEmote(long handle, int slot, int secondSlot, long asset);

  static native void nLoadPlayer(long handle, int slot, boolean slim);

  static native int nLoadCape(long handle, int slot, int frameWidth, int frameHeight,
      int textureWidth, int textureHeight, String textureName);

  static native int nLoadElytra(long handle, int slot, int frameWidth, int frameHeight,
      int textureWidth, int textureHeight, String textureName);

  static native int nLoadCosmetic(long handle, int slot, String geometry, String bodySlot,
      String follow, int textureWidth, int textureHeight);

  static native int nLoadAnimation(long handle, int slot, String animation);

  static native int nLoadControllers(long handle, int slot, String animation, String names,
      byte[] data, int[] sizes, String wanted);
}
