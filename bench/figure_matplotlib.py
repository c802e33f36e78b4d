# The demo's two surfaces (twosurf.toml: a cylinder and a helicoid, 50 x 50
# patches each) drawn by matplotlib's plot_surface at 1920 x 1080: the peer
# that figure_peers.sh times against `surfkit render`.
#   /usr/bin/python3 bench/figure_matplotlib.py OUT.png
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np

u = np.linspace(-3.14, 3.14, 51)
v = np.linspace(-7, 7, 51)
U, V = np.meshgrid(u, v)
fig = plt.figure(figsize=(19.2, 10.8), dpi=100)
ax = fig.add_subplot(projection="3d")
ax.plot_surface(3 * np.cos(U), 3 * np.sin(U), V, color="tab:red", rstride=1, cstride=1, linewidth=0)
u = np.linspace(-7, 7, 51)
U, V = np.meshgrid(u, v)
ax.plot_surface(V * np.cos(U), V * np.sin(U), U, color="tab:cyan", rstride=1, cstride=1, linewidth=0)
fig.savefig(sys.argv[1] if len(sys.argv) > 1 else "matplotlib.png")
