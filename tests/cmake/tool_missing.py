"""Stands in for a real-compiler check whose tool was not found when the build was configured.

Usage: tool_missing.py <what is missing>
Exits 77 (skipped), or 1 when the environment variable CI is "true": CI must run every check.
"""
import os
import sys

print("%s not found when the build was configured: check not run" % sys.argv[1])
sys.exit(1 if os.environ.get("CI") == "true" else 77)
