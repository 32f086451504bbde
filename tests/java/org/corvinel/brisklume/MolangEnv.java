package org.corvinel.brisklume;

/** Natives of a Molang compile environment, as the host program declares them. */
final class MolangEnv {
  static { System.loadLibrary("brisklume_ffi"); }

  private MolangEnv() {}

  static native long nCreate(boolean strict);

  static native void nFree(long handle);

  static native int nCompile(long handle, String source);

  static native int nQueryCount(long handle);

  static native int nQueryId(long handle, String name);

  static native int nVariableCount(long handle);

  static native int nVariableId(long handle, String name);

  static native String nWarnings(long handle);
}
