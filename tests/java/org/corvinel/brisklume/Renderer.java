package org.corvinel.brisklume;

/** Natives of a cosmetic renderer, as the host program declares them. */
final class Renderer {
  static { System.loadLibrary("brisklume_ffi"); }

  private Renderer() {}

  static native long nCreate();

  static native void nFree(long handle);

  static native String nError(long handle);
}
